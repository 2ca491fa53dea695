// The greeting window: its layout, the access-key rule for card texts, the message's four lines,
// the maker's link and dismissing it.
#include "buildsettings.h"
#include "fakeshell.h"
#include "frontends/qt/greetingwindow.h"
#include "screenshots.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Fills a GreetingWindow's labels through SetCaption and ShowCardTexts and judges the result in
// two ways: by the text and underlining that shownText recovers from a label, and by comparing
// rendered pixels. The Greeting fixture gives each test a new window and a FakeShell that records
// the link's address. Message tests go through fillMessage, which restores the label's fixed size
// after the caption is set. Tests that need focus, clicks or a position on the screen show the
// window first and wait until it is exposed.
struct Shown {
    QString text;       // the characters a person sees, '\n' between lines
    QString underlined; // those of them drawn underlined, in order
};

// A plain text label is returned as it stands, with nothing underlined. Other labels are parsed as
// HTML and read back piece by piece, so tags and entities are resolved just as a person would see
// them.
Shown shownText(const QLabel* label) {
    if (label->textFormat() == Qt::PlainText)
        return {label->text(), {}};
    QTextDocument document;
    document.setHtml(label->text());
    Shown shown;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A new paragraph counts as a line break, but none goes before the first.
        if (block != document.begin())
            shown.text += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString text = fragment.text();
            // A line break inside a paragraph is held by QTextDocument as U+2028, so it is turned
            // into the newline that the expected texts use.
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            shown.text += text;
            if (fragment.charFormat().fontUnderline())
                shown.underlined += text;
        }
    }
    return shown;
}

QImage pixels(QWidget* widget) {
    // Images of different formats never compare equal, so both sides are brought to one format
    // without transparency. Grabbing also works while the window is hidden.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class Greeting : public ::testing::Test {
protected:
    // Has to precede the window, whose constructor takes the shell.
    FakeShell shell;
    GreetingWindow form{shell};

    template <typename T> T* child(const char* name) {
        T* found = form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void fillMessage(const QString& text) {
        GreetingWindow::SetCaption(form.LabelMessage, text);
        // Brings the label back to the message area's size whatever the caption's length. Four
        // lines of 13 pixels take 52 of the 53, and a fifth would need 65.
        form.LabelMessage->resize(300, 53);
    }
};

TEST_F(Greeting, WindowIsAFixedDialogOnTopWithACloseBoxOnly) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zentrafo Lite - Rendering Puzzle..."));
    EXPECT_EQ(form.size(), QSize(371, 285));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(form.isWindow());
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(form.isVisible());
    // QFontInfo tells the size of the font really in use, which may differ from the one asked for.
    EXPECT_EQ(QFontInfo(form.font()).pixelSize(), 11);
}

TEST_F(Greeting, ControlsSitWhereTheLayoutPutsThem) {
    struct Case {
        const char* name;
        QPoint position;
        QString text;
        bool bold;
    };
    // LabelSender and LabelRecipient show their own names until ShowCardTexts or SetCaption gives
    // them a text.
    const Case cases[] = {
        {"LabelS", {80, 8}, "From:", true},
        {"Label7", {9, 40}, "Message:", true},
        {"LabelSender", {120, 8}, "LabelSender", false},
        {"LabelRecipient", {120, 24}, "LabelRecipient", false},
        {"LabelMessage", {40, 56}, "Zentrafo Lite", false},
        {"Label5", {8, 8}, "You can order the full version of Tilvaro from", false},
        {"Label6", {24, 24}, QString::fromUtf8(MakerWebAddress), false},
        {"Label4", {8, 6}, "How to play?", true},
        {"Label1", {16, 22}, "F2: scramble pieces", false},
        {"Label2", {16, 38}, "Arrow key: move pieces", false},
    };
    for (const auto& c : cases) {
        auto* label = child<QLabel>(c.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), c.position) << c.name;
        EXPECT_EQ(label->text(), c.text) << c.name;
        EXPECT_EQ(label->font().bold(), c.bold) << c.name;
    }
    auto* from = child<QLabel>("LabelS");
    auto* to = child<QLabel>("LabelR");
    EXPECT_EQ(to->y(), 24);
    // LabelR is aligned to the right edge of LabelS, so its left edge depends on the width of its
    // text and it is left out of the table above.
    EXPECT_EQ(to->geometry().right(), from->geometry().right());

    struct PanelCase {
        const char* name;
        QRect geometry;
    };
    const PanelCase panels[] = {
        {"Panel3", {0, 0, 371, 285}},
        {"Panel2", {8, 8, 353, 113}},
        {"Panel4", {8, 128, 353, 49}},
        {"Panel1", {8, 184, 353, 57}},
    };
    for (const auto& p : panels)
        EXPECT_EQ(child<QFrame>(p.name)->geometry(), p.geometry) << p.name;
    EXPECT_EQ(child<QLabel>("Image1")->geometry(), QRect(8, 6, 41, 35));
    EXPECT_EQ(child<QLabel>("Label6")->font().underline(), true);
    EXPECT_EQ(child<QLabel>("Label6")->cursor().shape(), Qt::PointingHandCursor);

    auto* button = child<QPushButton>("ButtonClose");
    EXPECT_EQ(button->text(), QStringLiteral("Start the game"));
    EXPECT_EQ(button->geometry(), QRect(8, 248, 353, 25));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_TRUE(button->isDefault());
    // With every other widget refusing focus, the button gets it when the window is shown, and
    // Enter starts the game.
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        if (widget != button) {
            EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << widget->objectName().toStdString();
        }
    }
}

TEST_F(Greeting, AmpersandHidesItselfAndUnderlinesTheNextCharacter) {
    struct Case {
        QString caption;
        QString text;
        QString underlined;
    };
    // Pairs are taken from the left: in "&&&x" the first two give one visible ampersand and the
    // third underlines the x. In "Tom & Jerry" the mark falls on the following space, which leaves
    // two spaces in a row. A mark before a line break or at the end vanishes without underlining.
    // Markup is shown literally even when an underline is needed, and the emoji, two UTF-16 units,
    // is underlined as one character.
    const Case cases[] = {
        {"Anna", "Anna", ""},
        {"&Anna", "Anna", "A"},
        {"Tom & Jerry", "Tom  Jerry", " "},
        {"Rock&&Roll", "Rock&Roll", ""},
        {"&&&x", "&x", "x"},
        {"Anna&", "Anna", ""},
        {"&", "", ""},
        {"<b>x</b>", "<b>x</b>", ""},
        {"&<b>x</b> &&amp;", "<b>x</b> &amp;", "<"},
        {"&a&b &&c", "ab &c", "ab"},
        {"a  &b  c", "a  b  c", "b"},
        {"one&\ntwo", "one\ntwo", ""},
        {"one\r\ntwo&&\nthree", "one\ntwo&\nthree", ""},
        {"&\U0001F600!", "\U0001F600!", "\U0001F600"},
    };
    for (const auto& c : cases) {
        GreetingWindow::SetCaption(form.LabelSender, c.caption);
        const Shown shown = shownText(form.LabelSender);
        EXPECT_EQ(shown.text, c.text) << c.caption.toStdString();
        EXPECT_EQ(shown.underlined, c.underlined) << c.caption.toStdString();
    }
}

TEST_F(Greeting, EscapedAmpersandLooksLikeAPlainOne) {
    // The form is its parent and deletes it, so no cleanup is needed here.
    auto* plain = new QLabel(&form);
    plain->setFont(form.LabelSender->font());
    plain->setTextFormat(Qt::PlainText);
    plain->setText(QStringLiteral("Rock&Roll <b>"));
    plain->adjustSize();
    GreetingWindow::SetCaption(form.LabelSender, QStringLiteral("Rock&&Roll <b>"));
    EXPECT_EQ(form.LabelSender->size(), plain->size());
    // Equal pixels show that the doubled ampersand and the literal tag are drawn exactly as in a
    // label that never had access keys.
    EXPECT_EQ(pixels(form.LabelSender), pixels(plain));

    GreetingWindow::SetCaption(form.LabelSender, QStringLiteral("&Rock&&Roll <b>"));
    EXPECT_NE(pixels(form.LabelSender), pixels(plain)) << "the underline is drawn";
}

TEST_F(Greeting, LabelsAreSizedToTheirText) {
    GreetingWindow::SetCaption(form.LabelSender, QStringLiteral("A much longer sender's name"));
    GreetingWindow::SetCaption(form.LabelRecipient, QString());
    EXPECT_EQ(form.LabelSender->width(), form.LabelSender->fontMetrics().horizontalAdvance(
                                             QStringLiteral("A much longer sender's name")));
    EXPECT_EQ(form.LabelSender->height(), 13) << "one line";
    // An empty name must leave practically no width, with one pixel tolerated.
    EXPECT_LE(form.LabelRecipient->width(), 1);
}

TEST_F(Greeting, NamesStayOnOneLineAndTheMessageKeepsItsLines) {
    // Each kind of line break in a name becomes a single space, so "\r\n" does not give two. The
    // message keeps its break.
    form.ShowCardTexts(QStringLiteral("Anna\nand Tom"), QStringLiteral("Ben\r\nSue\rJo"),
                       QStringLiteral("Hello\nthere"));
    EXPECT_EQ(form.LabelSender->text(), QStringLiteral("Anna and Tom"));
    EXPECT_EQ(form.LabelRecipient->text(), QStringLiteral("Ben Sue Jo"));
    EXPECT_EQ(form.LabelSender->height(), 13);
    EXPECT_EQ(form.LabelRecipient->height(), 13);
    EXPECT_EQ(form.LabelMessage->text(), QStringLiteral("Hello\nthere"));
    EXPECT_EQ(form.LabelMessage->size(), QSize(300, 53));
}

TEST_F(Greeting, MessageLinesAreThirteenPixelsHigh) {
    // The same four lines without and with an underline, because both kinds of label must come to
    // 4 x 13 = 52 pixels.
    for (const QString& text : {QStringLiteral("1\n2\n3\n4"), QStringLiteral("&1\n2\n3\n4")}) {
        GreetingWindow::SetCaption(form.LabelMessage, text);
        EXPECT_EQ(form.LabelMessage->heightForWidth(300), 52) << text.toStdString();
    }
}

TEST_F(Greeting, MessageShowsFourLinesAndCutsTheRest) {
    struct Case {
        QString visible;
        QString longer;
    };
    const QString words = QStringLiteral("Many happy returns of the day, and may the puzzle be kind to you ");
    // Each pair has the same beginning, so the first four lines agree and the surplus must not
    // change a pixel. The last pair gets its lines from wrapping instead of line breaks.
    const Case cases[] = {
        {"1\n2\n3\n4", "1\n2\n3\n4\n5"},
        {"&1\n2\n3\n4", "&1\n2\n3\n4\n5\n6"},
        {words.repeated(4), words.repeated(8)},
    };
    for (const auto& c : cases) {
        fillMessage(c.visible);
        const QImage visible = pixels(form.LabelMessage);
        fillMessage(c.longer);
        // Makes sure that the longer text really overflows; otherwise equal images would prove
        // nothing about the cut.
        EXPECT_GT(form.LabelMessage->heightForWidth(300), 53) << "there is a fifth line";
        EXPECT_EQ(pixels(form.LabelMessage), visible) << c.longer.toStdString();
    }
    fillMessage(QStringLiteral("1\n2\n3"));
    const QImage three = pixels(form.LabelMessage);
    fillMessage(QStringLiteral("1\n2\n3\n4"));
    // Guards the other side: if just three lines were visible, the comparisons above would still
    // succeed.
    EXPECT_NE(pixels(form.LabelMessage), three) << "the fourth line shows";
}

TEST_F(Greeting, LongMessageWrapsWithinItsWidth) {
    fillMessage(QStringLiteral("Many happy returns of the day, and may the puzzle be kind to you"));
    EXPECT_EQ(form.LabelMessage->size(), QSize(300, 53));
    // Two lines of 13 pixels, so the text was wrapped and not cut at the right edge.
    EXPECT_EQ(form.LabelMessage->heightForWidth(300), 26);
}

TEST_F(Greeting, MakersLinkOpensTheSiteAndTheWindowStays) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(child<QLabel>("Label6"), Qt::LeftButton);
    EXPECT_EQ(shell.opened, QStringList{QString::fromUtf8(MakerWebAddress)});
    EXPECT_TRUE(form.isVisible());
    // A neighbouring label is no link, so the list must not grow.
    QTest::mouseClick(child<QLabel>("Label5"), Qt::LeftButton);
    EXPECT_EQ(shell.opened.size(), 1);
}

TEST_F(Greeting, StartTheGameAndTheCloseBoxOnlyHide) {
    // Becomes null if the window is destroyed, which lets the last check tell hiding from
    // deletion.
    QPointer<GreetingWindow> alive(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>("ButtonClose"));
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());

    form.show();
    QTest::mouseClick(child<QPushButton>("ButtonClose"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());

    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    // Gives events queued by the closing a chance to run before the window is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive);
}

TEST_F(Greeting, FirstShowIsCentredOnTheScreen) {
    GreetingWindow::SetCaption(form.LabelSender, QStringLiteral("Anna"));
    GreetingWindow::SetCaption(form.LabelRecipient, QStringLiteral("Tom & Jerry"));
    // The blank line and the single ampersand put the spacing and the access-key rule into the
    // saved picture as well.
    fillMessage(QStringLiteral("Happy birthday!\nMay all your tiles fall into place.\n\nLove, Anna & Co."));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The frame is included, so the window as a whole has to be centred and not just its contents.
    const QPoint offset = form.frameGeometry().center() - screen.center();
    EXPECT_LE(offset.manhattanLength(), 2);
    saveScreenshot(form, QStringLiteral("greeting"));
}

} // namespace
