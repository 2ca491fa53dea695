// The maker window's layout: the fields on the left, the previews on the right.
#include "makerwindow.h"

#include "boardmodes.h"
#include "game/mediaplayer.h"
#include "greetingpreview.h"
#include "trialcards.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* noteLabel(const char* name) {
    auto* label = named(new QLabel, name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton* button(const QString& text, const char* name, const QString& tip) {
    auto* made = named(new QPushButton(text), name);
    made->setToolTip(tip);
    return made;
}

// The fields scroll when the window is too small for them, so that no field is ever drawn over
// another; it asks for room for all of them, which a plain scroll area never does.
class FieldsArea : public QScrollArea {
public:
    QSize sizeHint() const override { return widget()->sizeHint() + margins(); }
    // As narrow as the fields can be, never narrower: they scroll up and down, not sideways.
    QSize minimumSizeHint() const override {
        return QSize(widget()->minimumSizeHint().width(), 0) + margins() +
               QSize(0, 4 * fontMetrics().height());
    }

private:
    QSize margins() const {
        const int frame = 2 * frameWidth();
        return {frame + verticalScrollBar()->sizeHint().width(), frame};
    }
};

// The board preview takes whatever room the window has to spare; the picture it shows never
// decides its size.
class PreviewArea : public QLabel {
public:
    QSize sizeHint() const override { return {400, 300}; }
    QSize minimumSizeHint() const override { return {240, 180}; }
};

// A path field with its label, Choose and None buttons in one row; the path may be typed.
QHBoxLayout* pathRow(QLabel* label, QLineEdit* field, QPushButton* choose, QPushButton* none) {
    label->setBuddy(field);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field, 1);
    row->addWidget(choose);
    row->addWidget(none);
    return row;
}

} // namespace

MakerWindow::MakerWindow(std::function<std::unique_ptr<MediaPlayer>()> makeTunePlayer, QWidget* parent)
    : QMainWindow(parent), makeTunePlayer(std::move(makeTunePlayer)) {
    setWindowTitle(QStringLiteral("Tilvaro Card Maker"));
    setObjectName(QStringLiteral("makerWindow"));
    setAcceptDrops(true);
    trials = new TrialCards(this);
    pictureWatcher = new QFutureWatcher<PreviewPicture>(this);
    connect(pictureWatcher, &QFutureWatcherBase::finished, this, &MakerWindow::preparationDone);
    cardWatcher = new QFutureWatcher<CardOutcome>(this);
    connect(cardWatcher, &QFutureWatcherBase::finished, this, &MakerWindow::cardDone);
    tuneWatcher = new QFutureWatcher<CheckedTune>(this);
    connect(tuneWatcher, &QFutureWatcherBase::finished, this, &MakerWindow::tuneChecked);
    buildWindow();
    textsChanged();
    setBackColor(cardBackColor);
    updateTuneButtons();
    // Nothing is lost by closing a window nobody has changed.
    savedState = cardState();
}

MakerWindow::~MakerWindow() {
    // The fields signal as they go (a path field loses the focus): nothing may reach this window then.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // A preparation or a card under way finishes before the window's parts go.
    pictureWatcher->waitForFinished();
    cardWatcher->waitForFinished();
    tuneWatcher->waitForFinished();
    // The player goes before the folder holding the copy it plays.
    tunePlayer.reset();
    if (!cardPath.empty() && cardIsTrial)
        trials->discard(cardPath);
}

void MakerWindow::buildWindow() {
    auto* central = new QWidget;
    auto* whole = new QVBoxLayout(central);
    auto* columns = new QHBoxLayout;
    whole->addLayout(columns, 1);
    // What became of the card spans the window under both columns: the words for the recipient run
    // to several lines, which the narrow column of fields would only show by scrolling.
    outcome = noteLabel("outcome");
    whole->addWidget(outcome);
    auto* fieldsBox = new QWidget;
    auto* fields = new QVBoxLayout(fieldsBox);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(buildPictureGroup());
    fields->addWidget(buildTuneGroup());
    fields->addWidget(buildTextGroup());
    fields->addWidget(buildBoardGroup());

    tryButton = button(QStringLiteral("&Try the card"), "tryCard",
                       QStringLiteral("Make the card and play it here, as the recipient will; it is removed "
                                      "when it ends"));
    saveButton = button(QStringLiteral("S&ave card…"), "saveCard",
                        QStringLiteral("Choose where the card goes and for which computer, then write it"));
    connect(tryButton, &QPushButton::clicked, this, &MakerWindow::tryCard);
    connect(saveButton, &QPushButton::clicked, this, &MakerWindow::browseSave);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(tryButton);
    buttons->addWidget(saveButton);
    fields->addLayout(buttons);
    fields->addStretch(1);

    auto* area = named(new FieldsArea, "fields");
    area->setWidget(fieldsBox);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Width the fields do not need goes to the previews.
    columns->addWidget(area, 0);
    columns->addWidget(buildPreviews(), 1);
    setCentralWidget(central);

    workLabel = named(new QLabel, "workLabel");
    progress = named(new QProgressBar, "progress");
    // No share of the work can be told in advance: the bar only shows that work goes on.
    progress->setRange(0, 0);
    progress->setMaximumWidth(160);
    statusBar()->addPermanentWidget(workLabel);
    statusBar()->addPermanentWidget(progress);
    workLabel->hide();
    progress->hide();

    // Connected once every part they touch is there.
    for (QSpinBox* box : {cols, rows})
        connect(box, &QSpinBox::valueChanged, this, &MakerWindow::boardChanged);
    connect(mode, &QComboBox::currentIndexChanged, this, &MakerWindow::drawPreview);
}

QWidget* MakerWindow::buildPictureGroup() {
    auto* group = new QGroupBox(QStringLiteral("Picture"));
    auto* layout = new QVBoxLayout(group);
    picturePath = named(new QLineEdit, "picturePath");
    picturePath->setPlaceholderText(QStringLiteral("None: the card plays as numbered squares"));
    auto* choose =
        button(QStringLiteral("Choose…"), "choosePicture",
               QStringLiteral("Choose a photo or a picture: JPEG, PNG, HEIC, WebP, GIF, TIFF or BMP"));
    auto* none = button(QStringLiteral("No picture"), "noPicture",
                        QStringLiteral("Make a card without a picture: it plays as numbered squares"));
    // A typed path counts once it is confirmed with Return or the field is left.
    connect(picturePath, &QLineEdit::editingFinished, this, [this] {
        if (picturePath->text() != chosenPicture)
            choosePicture(picturePath->text());
    });
    connect(choose, &QPushButton::clicked, this, &MakerWindow::browsePicture);
    connect(none, &QPushButton::clicked, this, [this] { choosePicture(QString()); });
    layout->addLayout(pathRow(new QLabel(QStringLiteral("P&icture file:")), picturePath, choose, none));
    pictureNote = noteLabel("pictureNote");
    layout->addWidget(pictureNote);
    return group;
}

QWidget* MakerWindow::buildTuneGroup() {
    auto* group = new QGroupBox(QStringLiteral("Tune"));
    auto* layout = new QVBoxLayout(group);
    tunePath = named(new QLineEdit, "tunePath");
    tunePath->setPlaceholderText(QStringLiteral("None: the card is silent"));
    auto* choose = button(QStringLiteral("Choose…"), "chooseTune",
                          QStringLiteral("Choose a MIDI tune for the card to play"));
    auto* none = button(QStringLiteral("No tune"), "noTune", QStringLiteral("Make a silent card"));
    connect(tunePath, &QLineEdit::editingFinished, this, [this] {
        if (tunePath->text() != chosenTune)
            chooseTune(tunePath->text());
    });
    connect(choose, &QPushButton::clicked, this, &MakerWindow::browseTune);
    connect(none, &QPushButton::clicked, this, [this] { chooseTune(QString()); });
    layout->addLayout(pathRow(new QLabel(QStringLiteral("T&une file:")), tunePath, choose, none));
    playButton =
        button(QStringLiteral("Play"), "playTune", QStringLiteral("Hear the tune as the card plays it"));
    stopButton = button(QStringLiteral("Stop"), "stopTune", QStringLiteral("Stop the tune"));
    connect(playButton, &QPushButton::clicked, this, &MakerWindow::playTune);
    connect(stopButton, &QPushButton::clicked, this, &MakerWindow::stopTune);
    auto* row = new QHBoxLayout;
    row->addWidget(playButton);
    row->addWidget(stopButton);
    tuneNote = noteLabel("tuneNote");
    row->addWidget(tuneNote, 1);
    layout->addLayout(row);
    return group;
}

QWidget* MakerWindow::buildTextGroup() {
    auto* group = new QGroupBox(QStringLiteral("Greeting"));
    auto* form = new QFormLayout(group);
    sender = named(new QLineEdit, "sender");
    recipient = named(new QLineEdit, "recipient");
    message = named(new QPlainTextEdit, "message");
    message->setTabChangesFocus(true);
    message->setFixedHeight(message->fontMetrics().lineSpacing() * 5 + 12);
    senderLeft = named(new QLabel, "senderLeft");
    recipientLeft = named(new QLabel, "recipientLeft");
    messageLeft = named(new QLabel, "messageLeft");
    const auto addRow = [&](const QString& caption, QWidget* field, QLabel* left) {
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        auto* row = new QHBoxLayout;
        row->addWidget(field, 1);
        row->addWidget(left, 0, Qt::AlignTop);
        form->addRow(label, row);
    };
    addRow(QStringLiteral("&From:"), sender, senderLeft);
    addRow(QStringLiteral("T&o:"), recipient, recipientLeft);
    addRow(QStringLiteral("&Message:"), message, messageLeft);
    for (QLineEdit* edit : {sender, recipient}) {
        connect(edit, &QLineEdit::textChanged, this, &MakerWindow::textsChanged);
        // Marks stand at a place in the text, so they are placed again as the cursor moves.
        connect(edit, &QLineEdit::cursorPositionChanged, this, &MakerWindow::textsChanged);
    }
    connect(message, &QPlainTextEdit::textChanged, this, &MakerWindow::textsChanged);
    textNote = noteLabel("textNote");
    form->addRow(textNote);
    return group;
}

QWidget* MakerWindow::buildBoardGroup() {
    auto* group = new QGroupBox(QStringLiteral("Board"));
    auto* form = new QFormLayout(group);
    cols = named(new QSpinBox, "cols");
    rows = named(new QSpinBox, "rows");
    for (QSpinBox* box : {cols, rows})
        box->setRange(3, 20);
    cols->setValue(kDefaultBoardCols);
    rows->setValue(kDefaultBoardRows);
    auto* size = new QHBoxLayout;
    size->addWidget(cols);
    size->addWidget(new QLabel(QStringLiteral("columns by")));
    size->addWidget(rows);
    size->addWidget(new QLabel(QStringLiteral("rows")));
    size->addStretch(1);
    auto* sizeLabel = new QLabel(QStringLiteral("Si&ze:"));
    sizeLabel->setBuddy(cols);
    form->addRow(sizeLabel, size);

    mode = named(new QComboBox, "mode");
    for (const BoardModeChoice& choice : boardModeChoices()) {
        mode->addItem(QString::fromUtf8(choice.name), choice.mode);
        mode->setItemData(mode->count() - 1, QString::fromUtf8(choice.detail), Qt::ToolTipRole);
    }
    mode->setCurrentIndex(mode->findData(kDefaultBoardMode));
    auto* modeLabel = new QLabel(QStringLiteral("&Gap and stones:"));
    modeLabel->setBuddy(mode);
    form->addRow(modeLabel, mode);
    modeNote = noteLabel("modeNote");
    form->addRow(modeNote);

    colorButton = button(QStringLiteral("&Background colour…"), "backColor", QString());
    connect(colorButton, &QPushButton::clicked, this, &MakerWindow::browseBackColor);
    form->addRow(colorButton);
    return group;
}

QWidget* MakerWindow::buildPreviews() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("The board, solved:")));
    boardPreview = named(new PreviewArea, "boardPreview");
    boardPreview->setAlignment(Qt::AlignCenter);
    boardPreview->setWordWrap(true);
    boardPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    boardPreview->setFrameShape(QFrame::StyledPanel);
    boardPreview->installEventFilter(this);
    layout->addWidget(boardPreview, 1);
    layout->addWidget(new QLabel(QStringLiteral("The greeting:")));
    greeting = new GreetingPreview;
    layout->addWidget(greeting, 0, Qt::AlignHCenter);
    return box;
}

bool MakerWindow::eventFilter(QObject* watched, QEvent* event) {
    // The board is fitted to the preview again whenever the preview changes its size.
    if (watched == boardPreview && event->type() == QEvent::Resize)
        showBoard();
    return QMainWindow::eventFilter(watched, event);
}

bool MakerWindow::busy() const {
    return preparing || writing || checkingTune;
}

void MakerWindow::updateWorking() {
    const QString what = writing        ? (cardIsTrial ? QStringLiteral("Making the card to try…")
                                                       : QStringLiteral("Writing the card…"))
                         : preparing    ? QStringLiteral("Preparing the picture…")
                         : checkingTune ? QStringLiteral("Checking the tune…")
                                        : QString();
    workLabel->setText(what);
    workLabel->setVisible(busy());
    progress->setVisible(busy());
    tryButton->setEnabled(!writing);
    saveButton->setEnabled(!writing);
}
