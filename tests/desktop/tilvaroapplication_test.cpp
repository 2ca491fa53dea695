// The application's error display and the real message boxes, driven as a person would.
#include "desktop/dialogs.h"
#include "desktop/tilvaroapplication.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

// Throws exceptions out of Qt event handlers and timer slots to see what TilvaroApplication shows
// for them, and operates the message boxes of QtDialogs from timers. The ApplicationTest cases
// swap a RecordingDialogs into the one application object that main creates, so an error ends up
// in its list and nothing blocks. The QtDialogsTest cases meet real modal boxes, which hold up
// their caller until closed. A press must therefore be scheduled before the call that opens the
// box.
struct ShownMessage {
    QString text;
    QString title;
    MessageIcon icon;
    MessageButtons buttons;
};

// Answers Ok at once and opens no modal loop, so a test reads the recorded arguments as soon as
// the event that threw has been dealt with.
class RecordingDialogs : public Dialogs {
public:
    MessageAnswer showMessage(QWidget*, const QString& text, const QString& title, MessageIcon icon,
                              MessageButtons buttons) override {
        shown.push_back({text, title, icon, buttons});
        return MessageAnswer::Ok;
    }
    std::vector<ShownMessage> shown;
};

// Throws whatever it is told from its event handler.
class ThrowingObject : public QObject {
public:
    // An empty function means the event is handled quietly, which lets a test turn the throwing
    // off again by assigning nullptr.
    std::function<void()> onEvent;
    int handled = 0;

    // Events other than QEvent::User keep QObject's handling, so timer slots that use this object
    // as their context still run. The count goes up before the hook is called, so an event that
    // throws is counted too.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++handled;
        if (onEvent)
            onEvent();
        return true;
    }
};

// The cast is unchecked and holds because main constructs a TilvaroApplication before any test
// runs.
TilvaroApplication& app() {
    return *static_cast<TilvaroApplication*>(QCoreApplication::instance());
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { app().setDialogs(&dialogs); }
    // The application is given a pointer to a member of this fixture, which dies after the test,
    // so the pointer has to be taken back here.
    void TearDown() override { app().setDialogs(nullptr); }
    RecordingDialogs dialogs;
};

TEST_F(ApplicationTest, NamedTilvaro) {
    EXPECT_EQ(QCoreApplication::applicationName(), "Tilvaro");
}

TEST_F(ApplicationTest, EscapedErrorIsShownOnceAndTheProgramGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        QString shown;
    };
    // A full stop is added where the text lacks one, and "Out of memory." does not get a second. A
    // thrown int carries no text, so a fixed sentence stands in for it.
    const Case cases[] = {
        {"std::exception", [] { throw std::runtime_error("Cannot create file /tmp/x: Permission denied"); },
         "Cannot create file /tmp/x: Permission denied."},
        {"already ends with a full stop", [] { throw std::runtime_error("Out of memory."); },
         "Out of memory."},
        {"anything else", [] { throw 42; }, "An unknown error occurred."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        ThrowingObject receiver;
        receiver.onEvent = c.thrower;
        QEvent sent(QEvent::User);
        // sendEvent delivers directly, so the error has already been shown when it returns and no
        // event loop is needed.
        QCoreApplication::sendEvent(&receiver, &sent);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, c.shown);
        EXPECT_EQ(dialogs.shown[0].title, "Tilvaro");
        EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Error);
        EXPECT_EQ(dialogs.shown[0].buttons, MessageButtons::Ok);

        // The same object keeps receiving events afterwards.
        receiver.onEvent = nullptr;
        // The throwing event counted 1 and this quiet one makes 2, while the list of messages
        // stays at one entry.
        QCoreApplication::sendEvent(&receiver, &sent);
        EXPECT_EQ(receiver.handled, 2);
        EXPECT_EQ(dialogs.shown.size(), 1u);
    }
}

TEST_F(ApplicationTest, ErrorInsideTheEventLoopLeavesTheLoopRunning) {
    ThrowingObject receiver;
    receiver.onEvent = [] { throw std::runtime_error("Broken timer"); };
    // A posted event is deleted by Qt after delivery, so it must come from the heap, unlike the
    // sent events on the stack.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    bool laterTimerRan = false;
    QTimer::singleShot(0, &receiver, [] { throw std::runtime_error("Broken slot"); });
    // Runs after both errors and is the one thing that calls quit. Reaching it proves that neither
    // exception ended the loop.
    QTimer::singleShot(20, &receiver, [&] {
        laterTimerRan = true;
        QCoreApplication::quit();
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(laterTimerRan);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, "Broken timer.");
    EXPECT_EQ(dialogs.shown[1].text, "Broken slot.");
}

// What the person saw in a real message box, and which button they pressed.
struct SeenBox {
    QString text, title;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Waits for the modal message box, notes what it shows and presses the given button.
void pressWhenShown(QMessageBox::StandardButton press, SeenBox& seen) {
    // The timer fires inside the box's own event loop. If no message box is up yet, the function
    // schedules itself again every 10 ms. The reference to seen is kept meanwhile, so the caller's
    // SeenBox must outlive the wait.
    QTimer::singleShot(10, [press, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            pressWhenShown(press, seen);
            return;
        }
        seen = {box->text(), box->windowTitle(), box->textFormat(), box->icon(), box->standardButtons()};
        // Plain text reaches the label unchanged, markup and all.
        for (auto* label : box->findChildren<QLabel*>()) {
            if (label->text() == box->text()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
            }
        }
        // Without the wanted button the box is rejected instead, so the blocked caller returns and
        // the test can fail on its answer rather than hang.
        if (QAbstractButton* button = box->button(press))
            button->click();
        else
            box->reject();
    });
}

TEST(QtDialogsTest, RealBoxShowsPlainTextAndReturnsThePressedButton) {
    struct Case {
        const char* name;
        MessageIcon icon;
        MessageButtons buttons;
        QMessageBox::StandardButton press;
        QMessageBox::Icon expectedIcon;
        QMessageBox::StandardButtons expectedButtons;
        MessageAnswer expectedAnswer;
    };
    const Case cases[] = {
        {"error, OK", MessageIcon::Error, MessageButtons::Ok, QMessageBox::Ok, QMessageBox::Critical,
         QMessageBox::Ok, MessageAnswer::Ok},
        {"question, Yes", MessageIcon::Question, MessageButtons::YesNo, QMessageBox::Yes,
         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, MessageAnswer::Yes},
        {"question, No", MessageIcon::Question, MessageButtons::YesNo, QMessageBox::No, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, MessageAnswer::No},
        {"information, OK", MessageIcon::Information, MessageButtons::Ok, QMessageBox::Ok,
         QMessageBox::Information, QMessageBox::Ok, MessageAnswer::Ok},
    };
    // Tags, an ampersand and a line break are what a rich text label would treat differently from
    // a plain one.
    const QString text = "From <b>Anna</b> & Ben\nsecond line";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeenBox seen;
        pressWhenShown(c.press, seen);
        QtDialogs dialogs;
        EXPECT_EQ(dialogs.showMessage(nullptr, text, "Zentrafo", c.icon, c.buttons), c.expectedAnswer);
        EXPECT_EQ(seen.text, text);
        EXPECT_EQ(seen.title, "Zentrafo");
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.icon, c.expectedIcon);
        EXPECT_EQ(seen.buttons, c.expectedButtons);
    }
}

TEST(QtDialogsTest, ClosingAQuestionWithEscapeAnswersNo) {
    QTimer::singleShot(10, [] {
        // Rejecting by slot name clicks no button, so the answer No has to come from the rejection
        // itself.
        if (QWidget* box = QApplication::activeModalWidget())
            QMetaObject::invokeMethod(box, "reject");
    });
    QtDialogs dialogs;
    EXPECT_EQ(dialogs.showMessage(nullptr, "Do you really want to exit this program?", "Tilvaro",
                                  MessageIcon::Question, MessageButtons::YesNo),
              MessageAnswer::No);
}

TEST(QtDialogsTest, ErrorDisplayWithoutFakeUsesARealBox) {
    SeenBox seen;
    // Scheduled first because sendEvent below does not return until the box is closed. By then
    // seen has been filled.
    pressWhenShown(QMessageBox::Ok, seen);
    ThrowingObject receiver;
    receiver.onEvent = [] { throw std::runtime_error("Disk full"); };
    QEvent sent(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &sent);
    EXPECT_EQ(seen.text, "Disk full.");
    EXPECT_EQ(seen.title, "Tilvaro");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

} // namespace

int main(int argc, char** argv) {
    // Test discovery runs this program outside ctest's environment; it never needs a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Constructed after the platform variable is set, since Qt picks its platform plugin at this
    // point, and kept alive until the last test has run.
    TilvaroApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
