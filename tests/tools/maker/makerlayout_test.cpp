// The maker window's layout at every size a person may give it: nothing drawn over anything else, no
// note cut short, spare width for the previews, and a tip on every button.
#include "greetingpreview.h"
#include "makerfixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest/QTest>

namespace {

// The widgets a person sees as one thing each; the parts inside them are theirs to arrange.
bool standsAlone(const QWidget* widget) {
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QProgressBar*>(widget) || qobject_cast<const QScrollBar*>(widget) ||
           qobject_cast<const GreetingPreview*>(widget);
}

// The part of widget that can be seen: its rectangle cut by every parent's, in window coordinates.
QRect seenRect(const QWidget* widget, const QWidget* window) {
    QRect seen(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent != nullptr && parent != window;
         parent = parent->parentWidget())
        seen &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    return seen;
}

struct Seen {
    const QWidget* widget;
    QRect rect;
};

std::vector<Seen> seenWidgets(const QWidget* window) {
    std::vector<Seen> out;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !standsAlone(widget))
            continue;
        bool inside = false;
        for (const QWidget* parent = widget->parentWidget(); parent != window && parent != nullptr && !inside;
             parent = parent->parentWidget())
            inside = standsAlone(parent);
        const QRect rect = seenRect(widget, window);
        if (!inside && !rect.isEmpty())
            out.push_back({widget, rect});
    }
    return out;
}

std::string nameOf(const QWidget* widget) {
    const QLabel* label = qobject_cast<const QLabel*>(widget);
    const QAbstractButton* button = qobject_cast<const QAbstractButton*>(widget);
    return std::string(widget->metaObject()->className()) + " '" + widget->objectName().toStdString() + "' " +
           (label    ? label->text().left(30).toStdString()
            : button ? button->text().toStdString()
                     : "");
}

TEST_F(MakerWindowTest, NothingOverlapsAtAnySizeAndSpareWidthGoesToThePreviews) {
    // Every note at its longest: a refused tune, texts the card cannot hold, the mode with stones,
    // a photo's summary with a warning.
    setMode(3);
    setBoard(8, 6);
    choosePicture(writePicture(dir, "wide.bmp", 1900, 500));
    chooseTune(dir.write("notes.mid", {'n', 'o', 't', 'e', 's'}));
    find<QLineEdit>("sender")->setText(QStringLiteral("Zoë and the whole family from Ωmega Street 🎂"));
    find<QPlainTextEdit>("message")->setPlainText(QString(300, QLatin1Char('x')));

    const QSize smallest = window.minimumSize();
    const QSize sizes[] = {{100, 100},
                           {smallest.width(), 1400},
                           {2400, smallest.height()},
                           {800, 600},
                           {1024, 768},
                           {1366, 768},
                           {1920, 1080},
                           {2600, 1500}};
    int previewAt1024 = 0, previewAt1920 = 0;
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        window.resize(size);
        // Notes that timers set, and the layout requests they post, settle before anything is measured.
        for (int settle = 0; settle < 5; ++settle) {
            QTest::qWait(20);
            QCoreApplication::sendPostedEvents();
        }
        const std::vector<Seen> seen = seenWidgets(&window);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            for (std::size_t j = i + 1; j < seen.size(); ++j) {
                const bool related = seen[i].widget->isAncestorOf(seen[j].widget) ||
                                     seen[j].widget->isAncestorOf(seen[i].widget);
                EXPECT_TRUE(related || !seen[i].rect.intersects(seen[j].rect))
                    << nameOf(seen[i].widget) << " and " << nameOf(seen[j].widget) << " overlap";
            }
            // Fields scroll up and down, but none is cut at its side.
            EXPECT_EQ(seen[i].rect.width(), seen[i].widget->width()) << nameOf(seen[i].widget) << " is cut";
            // A wrapped note has the height its lines need at its width.
            const auto* label = qobject_cast<const QLabel*>(seen[i].widget);
            if (label != nullptr && label->wordWrap() && label->pixmap().isNull() && !label->text().isEmpty())
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << nameOf(label) << " is cut short";
        }
        if (size == QSize(1024, 768))
            previewAt1024 = find<QLabel>("boardPreview")->width();
        if (size == QSize(1920, 1080))
            previewAt1920 = find<QLabel>("boardPreview")->width();
    }
    EXPECT_GE(previewAt1920 - previewAt1024, (1920 - 1024) * 3 / 4)
        << "the width to spare goes to the previews";
}

TEST_F(MakerWindowTest, TheWordsForTheRecipientShowWholeOnceTheCardIsSaved) {
    choosePicture(writePicture(dir, "holiday.bmp", 600, 400));
    const QLabel* outcome = find<QLabel>("outcome");
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768), QSize(800, 600)}) {
        for (const CardPlatform platform : {CardPlatform::Windows, CardPlatform::Web, CardPlatform::Linux}) {
            SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height()
                                            << (platform == CardPlatform::Windows ? " for Windows"
                                                : platform == CardPlatform::Web   ? " for any device"
                                                                                  : ""));
            window.resize(size);
            QSignalSpy finished(&window, &MakerWindow::cardFinished);
            window.saveCardTo(QString::fromStdString(dir.path("card")), platform);
            waitFor(finished);
            for (int settle = 0; settle < 5; ++settle) {
                QTest::qWait(20);
                QCoreApplication::sendPostedEvents();
            }
            ASSERT_TRUE(outcome->text().contains(QStringLiteral("For the recipient")))
                << outcome->text().toStdString();
            // Seen whole, with the height its lines need, without scrolling anything.
            EXPECT_EQ(seenRect(outcome, &window),
                      QRect(outcome->mapTo(&window, QPoint(0, 0)), outcome->size()));
            EXPECT_GE(outcome->height(), outcome->heightForWidth(outcome->width()));
            if (size.height() >= 768)
                EXPECT_FALSE(find<QScrollArea>("fields")->verticalScrollBar()->isVisible());
            // The status bar holds a line whole or none at all.
            const QString line = window.statusBar()->currentMessage();
            EXPECT_FALSE(line.contains(QLatin1Char('\n')));
            EXPECT_LE(window.statusBar()->fontMetrics().horizontalAdvance(line), window.statusBar()->width());
        }
    }
}

TEST_F(MakerWindowTest, EveryButtonSaysWhatItDoes) {
    const GreetingPreview* greeting = window.findChild<GreetingPreview*>();
    int buttons = 0;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // The greeting is the player's own window, shown as a picture: it takes no clicks.
        if (greeting->isAncestorOf(button))
            continue;
        ++buttons;
        EXPECT_FALSE(button->toolTip().isEmpty()) << nameOf(button);
    }
    EXPECT_GT(buttons, 0);
}

} // namespace
