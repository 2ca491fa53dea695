// What the maker says when a card cannot be made yet, and when it is closed with work not saved.
#include "card/cardreader.h"
#include "makerfixture.h"
#include "tunes.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

// Answers the question a close with unsaved work asks, and the save dialog that may follow.
class Answerer {
public:
    // A modal question holds up the code that opened it, so the test cannot answer in line. The
    // timer goes on firing in the dialog's own event loop, and each tick deals with whichever
    // modal window is active then.
    Answerer() {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Only the box with this object name is answered; another message box would be left
            // open and not counted.
            if (auto* box = qobject_cast<QMessageBox*>(modal);
                box != nullptr && box->objectName() == QStringLiteral("unsavedQuestion")) {
                ++asked;
                box->button(answer)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                ++dialogs;
                if (saveTo.empty())
                    return dialog->reject();
                dialog->selectFile(QString::fromStdString(saveTo));
                // QFileDialog makes accept() protected while QDialog has it public. The call
                // through the base is virtual, so the file dialog's own accept() still runs.
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        poll.start(10);
    }
    // Read at each tick, so a test can change the answer between one close and the next.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    std::string saveTo; // empty: the save dialog is cancelled
    int asked = 0;
    int dialogs = 0;

private:
    QTimer poll;
};

// One window goes through all the steps, each starting from what the last one left, and the
// Answerer's counts are never reset. The expected numbers are therefore running totals: a step
// that must not ask repeats the previous total.
TEST_F(MakerWindowTest, ClosingAsksOnlyWhenTheCardChangedSinceItWasSaved) {
    Answerer answers;
    EXPECT_TRUE(window.close()) << "an untouched window has nothing to lose";
    EXPECT_EQ(answers.asked, 0);

    // A closed window is only hidden, so showing it again brings back the same fields and the same
    // unsaved state.
    window.show();
    QLineEdit* from = find<QLineEdit>("sender");
    QTest::keyClicks(from, QStringLiteral("A"));
    QTest::keyClick(from, Qt::Key_Backspace);
    EXPECT_TRUE(window.close()) << "typed and taken back: nothing changed";
    EXPECT_EQ(answers.asked, 0);

    window.show();
    QTest::keyClicks(from, QStringLiteral("Anna"));
    EXPECT_FALSE(window.close()) << "cancelled";
    EXPECT_EQ(answers.asked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(from->text(), QStringLiteral("Anna"));

    // Saved from the question: the save dialog, the card written, then the window closes.
    answers.answer = QMessageBox::Save;
    answers.saveTo = dir.path("card");
    // The spy has to exist before the close, since the signal could otherwise come before anyone
    // listens. waitFor returns at once if it is already there.
    QSignalSpy finished(&window, &MakerWindow::cardFinished);
    // The result is not checked here: what counts is that the card gets written and the window is
    // hidden afterwards.
    window.close();
    waitFor(finished);
    ASSERT_TRUE(finished.first().first().toBool()) << text("outcome").toStdString();
    EXPECT_EQ(answers.asked, 2);
    EXPECT_EQ(answers.dialogs, 1);
    EXPECT_FALSE(window.isVisible()) << "the window closes once the card is written";
    CardReader reader;
    ASSERT_TRUE(reader.open(dir.path("card")));
    EXPECT_EQ(reader.readTrailer()->Sender, "Anna");

    // A save dialog cancelled keeps the window and its work.
    window.show();
    // Differs from the card just written, so there is unsaved work again.
    find<QSpinBox>("cols")->setValue(5);
    // The answer is still Save, so the question leads on to the save dialog, which the empty path
    // makes the Answerer cancel.
    answers.saveTo.clear();
    EXPECT_FALSE(window.close());
    EXPECT_EQ(answers.asked, 3);
    EXPECT_TRUE(window.isVisible());

    answers.answer = QMessageBox::Discard;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(answers.asked, 4);

    // Saved the card as it is now: nothing to lose.
    window.show();
    find<QSpinBox>("cols")->setValue(4);
    // save() hands the path straight to the window, so no dialog takes part, and the total of
    // questions must stay at 4.
    ASSERT_TRUE(save(dir.path("card2")));
    EXPECT_TRUE(window.close());
    EXPECT_EQ(answers.asked, 4);
}

// The cases share one window, so each mend has to leave it fit to make a card, or the next case
// would start with an old fault. The save at the end proves that none is left.
TEST_F(MakerWindowTest, AProblemShownInRedGoesOnceItsCauseIsMended) {
    struct Case {
        const char* what;
        std::function<void()> spoil, mend;
        const char* words;
    };
    QLineEdit* to = find<QLineEdit>("recipient");
    const std::vector<char> tune = tunes::makeTune(8);
    const Case cases[] = {
        {"a picture refused, then another chosen",
         [&] {
             choosePicture(dir.write("notes.jpg", {'h', 'e', 'l', 'l', 'o'}));
         },
         [&] { choosePicture(writePicture(dir, "good.bmp", 600, 400)); },
         "The picture cannot go on a card: "},
        {"an emoji, then taken out", [&] { to->setText(QStringLiteral("Omar 🎂")); },
         [&] { to->setText(QStringLiteral("Omar ")); }, "a card can hold only Western European letters"},
        {"no MIDI tune, then none",
         [&] {
             chooseTune(dir.write("notes.mid", {'h', 'i'}));
         },
         [&] { chooseTune({}); }, "The tune cannot go on a card: this file is not a MIDI tune"},
        {"no MIDI tune, then a tune",
         [&] {
             chooseTune(dir.write("notes.mid", {'h', 'i'}));
         },
         [&] { chooseTune(dir.write("good.mid", std::vector<uint8_t>(tune.begin(), tune.end()))); },
         "this file is not a MIDI tune"},
    };
    QLabel* outcome = find<QLabel>("outcome");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        for (const char* button : {"saveCard", "tryCard"}) {
            // A fresh counter for each button keeps their counts apart. It also rejects a dialog
            // opened by mistake, which would otherwise block the test.
            DialogCounter dialogs;
            find<QPushButton>(button)->click();
            // The counter looks every 10 ms, so 50 ms gives it several chances to see a dialog
            // that opens late.
            QTest::qWait(50);
            EXPECT_EQ(dialogs.opened, 0) << button << " asked for something though no card can be made";
            EXPECT_TRUE(outcome->text().contains(QString::fromUtf8(c.words)))
                << outcome->text().toStdString();
            EXPECT_EQ(outcome->palette().color(QPalette::WindowText), QColor(0xB0, 0x00, 0x00));
        }
        c.mend();
        // No button is pressed after the mend: the words and the red must go by themselves.
        EXPECT_EQ(outcome->text(), QString());
        EXPECT_NE(outcome->palette().color(QPalette::WindowText), QColor(0xB0, 0x00, 0x00));
    }
    EXPECT_TRUE(save(dir.path("card"))) << outcome->text().toStdString();
}

// A fault found a moment after Save is pressed stops it all the same: Save waits for the picture's
// preparation and the tune's check under way.
TEST_F(MakerWindowTest, SaveWaitsForTheChecksUnderWay) {
    DialogCounter dialogs;
    QLabel* outcome = find<QLabel>("outcome");
    QSignalSpy ready(&window, &MakerWindow::pictureReady);
    // Called on the window and not through the fixture's choosePicture, which would wait for
    // pictureReady. Save has to be pressed while the preparation may still be running.
    window.choosePicture(QString::fromStdString(dir.write("notes.jpg", {'h', 'e', 'l', 'l', 'o'})));
    find<QPushButton>("saveCard")->click();
    waitFor(ready);
    // A save dialog held back until the check ended could open just after the signal, so the test
    // waits a little longer before counting none.
    QTest::qWait(50);
    EXPECT_EQ(dialogs.opened, 0);
    EXPECT_TRUE(outcome->text().contains(QStringLiteral("The picture cannot go on a card: ")))
        << outcome->text().toStdString();

    // Nothing wrong found: the save dialog opens once the tune is checked.
    window.choosePicture(QString());
    const std::vector<char> tune = tunes::makeTune(8);
    QSignalSpy checked(&window, &MakerWindow::tuneReady);
    window.chooseTune(
        QString::fromStdString(dir.write("good.mid", std::vector<uint8_t>(tune.begin(), tune.end()))));
    find<QPushButton>("saveCard")->click();
    waitFor(checked);
    // The dialog may open only after tuneReady has been delivered, so the count is awaited and not
    // read at once. The counter rejects the dialog, so no card is written.
    EXPECT_TRUE(tunes::runEventsUntil([&] { return dialogs.opened == 1; }, std::chrono::seconds(30)));
}

} // namespace
