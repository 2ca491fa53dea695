// Cards made only to be tried: each in a private folder of its own, started at once, and removed
// when it ends or when the maker does.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

class TrialCards : public QObject {
public:
    explicit TrialCards(QObject* parent = nullptr);
    ~TrialCards() override;

    // A path for a new card in a new private folder (mode 0700); throws std::runtime_error when
    // the folder cannot be made.
    std::string newCardPath();
    // Starts the card at cardPath on its own; it outlives the maker. nullopt, or why it could not start
    // (the card is then removed at once).
    std::optional<QString> start(const std::string& cardPath);
    // Removes a card that was never started (its making failed) and its folder.
    void discard(const std::string& cardPath);

    // Cards on disk, started or not.
    std::size_t count() const { return trials.size(); }

private:
    struct Trial {
        std::string card;
        qint64 pid = 0; // 0: not started
    };
    void removeEnded();
    static void remove(const std::string& card);

    std::vector<Trial> trials;
    QTimer watch;
};
