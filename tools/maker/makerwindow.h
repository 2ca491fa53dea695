// The card maker window: a picture, a tune, the texts and the board, with previews of what the
// recipient will see, and buttons that try and save the card.
#pragma once

#include "cardmaking/cardrequest.h"
#include "checkedtune.h"
#include "game/mediaplayer.h"
#include "previewpicture.h"

#include <QFutureWatcher>
#include <QImage>
#include <QMainWindow>
#include <QStringList>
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
class QTemporaryDir;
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
    // A Windows card's name gets ".exe", a web card's ".html", a zipped card's ".zip", when it lacks it.
    void saveCardTo(const QString& path, CardPlatform platform = CardPlatform::Linux, bool zipped = false);
    void tryCard();

    uint32_t backColor() const { return cardBackColor; }
    // True while the picture is prepared, the tune checked or a card is written.
    bool busy() const;
    // True when the card has changed since it was last saved (or, never saved, since the window opened).
    bool hasUnsavedWork() const;

    // The card the fields describe, written to outputPath; nullopt with problem set when a text
    // cannot go on a card.
    std::optional<CardRequest> cardRequest(const std::string& outputPath, std::string& problem) const;

Q_SIGNALS:
    void pictureReady();             // a picture was prepared or refused, and the previews drawn
    void tuneReady();                // a tune was checked, or none chosen
    void cardFinished(bool written); // a card was saved or tried, or refused

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    void showBoard(); // the drawn board, fitted to the preview's size
    void boardChanged();

    // The texts.
    void textsChanged();

    // The tune.
    void browseTune();
    void startCheckingTune();
    void tuneChecked();
    void playTune();
    void stopTune();
    void tuneNotified();
    void updateTuneButtons();
    // The private copy of the checked tune that Play plays, written when first needed; empty with
    // problem set when it cannot be written.
    QString tuneCopy(QString& problem);
    void forgetTuneCopy();

    // The card.
    // Save and Try wait while the picture is prepared or the tune checked; true when they must.
    enum class AfterChecks { Nothing, Save, Try };
    bool waitForChecks(AfterChecks then);
    void goOnOnceChecked();
    void browseSave();
    void browseBackColor();
    void startCard(const std::string& outputPath, bool trial, CardPlatform platform = CardPlatform::Linux,
                   bool zipped = false);
    void cardDone();
    // The status bar tells what work goes on, the latest begun first.
    void updateWorking();

    // What a problem shown in the outcome came from, so that it goes once that is mended.
    enum class Cause { None, Texts, Picture, Tune, DroppedFile, Card };
    // What stands in the way of a card that the window already knows: a text, a refused picture or
    // tune, with what to do about it; nullopt when nothing is known.
    struct KnownFault {
        QString text;
        Cause cause;
    };
    std::optional<KnownFault> knownFault() const;
    std::optional<QString> textFault() const;
    std::optional<QString> pictureFault() const;
    std::optional<QString> tuneFault() const;
    // A note in the window's text colour, or in red for a problem.
    static void setNote(QLabel* label, const QString& text, bool problem);
    void showOutcome(const QString& text);
    void showInStatusBar(const QString& text);
    void showProblem(const QString& text, Cause cause);
    void clearOutcome();
    void mendFaults();
    // Everything the card is made from, to tell whether it changed since the last save.
    QStringList cardState() const;
    // Save, discard or cancel; true when the window may close now.
    bool mayClose();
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
    QImage drawnBoard; // the board with the picture at the card's size, before it is fitted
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

    // The tune: checked off the window's thread, the result kept with the path it is for; the copy
    // Play plays lives in a private folder of the maker's own.
    QFutureWatcher<CheckedTune>* tuneWatcher = nullptr;
    QString checkingTunePath;
    bool checkingTune = false; // until the watcher's finished slot has run
    QString checkedTunePath;
    std::optional<CheckedTune> checkedTune;
    std::unique_ptr<QTemporaryDir> privateFolder;
    QString copiedTune;
    int tuneCopies = 0;
    bool playAsked = false; // a play was started and neither stopped nor ended

    // The problem the outcome shows, if any, and what it came from.
    Cause outcomeCause = Cause::None;
    QString outcomeInputs;
    // The card's state when it was last saved, and while a save is written, the state it saves.
    QStringList savedState;
    QStringList savingState;
    bool closeWhenSaved = false;
    AfterChecks afterChecks = AfterChecks::Nothing;

    // The card being written.
    QFutureWatcher<CardOutcome>* cardWatcher = nullptr;
    std::string cardPath;
    // The file type the save dialog offers first.
    CardPlatform lastSavedFor = CardPlatform::Linux;
    bool lastSavedZipped = false;
    bool cardIsTrial = false;
    bool writing = false;
};
