// The card maker window: a picture, a tune, the texts and the board, with previews of what the
// recipient will see, and buttons that try and save the card.
#pragma once

#include "cardmaking/cardrequest.h"
#include "game/mediaplayer.h"
#include "previewpicture.h"

#include <QFutureWatcher>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class GreetingPreview;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TrialCards;

class MakerWindow : public QMainWindow {
    Q_OBJECT
public:
    // makeTunePlayer builds the tune player when Play is first pressed.
    explicit MakerWindow(std::function<std::unique_ptr<MediaPlayer>()> makeTunePlayer,
                         QWidget* parent = nullptr);
    ~MakerWindow() override;

    // What the buttons, the path fields and a drop do, callable as they are.
    void choosePicture(const QString& path); // an empty path: no picture
    void chooseTune(const QString& path);    // an empty path: no tune
    void setBackColor(uint32_t value);       // in the card's layout, red in the low byte
    // A Windows card's name gets ".exe", a zipped card's ".zip", when it lacks it.
    void saveCardTo(const QString& path, CardPlatform platform = CardPlatform::Linux, bool zipped = false);
    void tryCard();

    uint32_t backColor() const { return cardBackColor; }
    // True while the picture is prepared or a card is written.
    bool busy() const;

    // The card the fields describe, written to outputPath; nullopt with problem set when a text
    // cannot go on a card.
    std::optional<CardRequest> cardRequest(const std::string& outputPath, std::string& problem) const;

Q_SIGNALS:
    void pictureReady();             // a picture was prepared or refused, and the previews drawn
    void cardFinished(bool written); // a card was saved or tried, or refused

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    QWidget* buildPictureGroup();
    QWidget* buildTuneGroup();
    QWidget* buildTextGroup();
    QWidget* buildBoardGroup();
    QWidget* buildPreviews();

    // The picture and the board preview.
    void browsePicture();
    void startPreparing();
    void preparationDone();
    void drawPreview();
    void boardChanged();

    // The texts.
    void textsChanged();

    // The tune.
    void browseTune();
    void playTune();
    void stopTune();
    void tuneNotified();
    void updateTuneButtons();

    // The card.
    void browseSave();
    void browseBackColor();
    void startCard(const std::string& outputPath, bool trial, CardPlatform platform = CardPlatform::Linux,
                   bool zipped = false);
    void cardDone();
    void setWorking(const QString& what);
    void showOutcome(const QString& text, bool problem);
    // The library's lines (what was done, warnings) as one text.
    static QString linesOf(const std::vector<std::string>& lines);

    std::function<std::unique_ptr<MediaPlayer>()> makeTunePlayer;
    std::unique_ptr<MediaPlayer> tunePlayer;
    TrialCards* trials = nullptr;

    QLineEdit* picturePath = nullptr;
    QLabel* pictureNote = nullptr;
    QLineEdit* tunePath = nullptr;
    QPushButton* playButton = nullptr;
    QPushButton* stopButton = nullptr;
    QLabel* tuneNote = nullptr;
    QLineEdit* sender = nullptr;
    QLineEdit* recipient = nullptr;
    QPlainTextEdit* message = nullptr;
    QLabel* senderLeft = nullptr;
    QLabel* recipientLeft = nullptr;
    QLabel* messageLeft = nullptr;
    QLabel* textNote = nullptr;
    QSpinBox* cols = nullptr;
    QSpinBox* rows = nullptr;
    QComboBox* mode = nullptr;
    QLabel* modeNote = nullptr;
    QPushButton* colorButton = nullptr;
    QLabel* boardPreview = nullptr;
    GreetingPreview* greeting = nullptr;
    QPushButton* tryButton = nullptr;
    QPushButton* saveButton = nullptr;
    QLabel* outcome = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* workLabel = nullptr;

    uint32_t cardBackColor = kDefaultBackColor;
    // The files chosen; a path field may hold a path still being typed.
    QString chosenPicture;
    QString chosenTune;

    // The picture prepared for the previews, the path it came from, and the preparation under way;
    // a change while one runs starts one more when it ends.
    QString preparedPath;
    std::optional<PreviewPicture> prepared;
    QFutureWatcher<PreviewPicture>* pictureWatcher = nullptr;
    QString preparingPath;
    bool preparing = false; // until the watcher's finished slot has run, not only the work
    bool prepareAgain = false;

    // The card being written.
    QFutureWatcher<CardOutcome>* cardWatcher = nullptr;
    std::string cardPath;
    // The file type the save dialog offers first.
    CardPlatform lastSavedFor = CardPlatform::Linux;
    bool lastSavedZipped = false;
    bool cardIsTrial = false;
    bool writing = false;
};
