// The About box: its texts and layout, the OK button and the maker's link.
#include "frontends/qt/aboutbox.h"
#include "buildsettings.h"
#include "fakeshell.h"
#include "screenshots.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds an About box around a FakeShell and checks its layout, its OK button and its link.
// Controls are looked up by object name, so renaming one breaks these tests even if the box looks
// the same. Clicks on the link end up in the shell's list of opened addresses, and no browser
// starts.
class About : public ::testing::Test {
protected:
    // Declared before the box because members are constructed in this order and the box's
    // constructor takes the shell.
    FakeShell shell;
    AboutBox box{nullptr, shell};

    template <typename T> T* child(const char* name) {
        // A missing name is reported, yet null is still returned, since ASSERT cannot be used in a
        // function that returns a value. The loop over the labels therefore asserts again before
        // using the pointer.
        T* found = box.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(About, ShowsProductVersionRightsAndLink) {
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(box.size(), QSize(313, 188));
    // Equal limits mean that the person cannot resize the box.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_FALSE(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    struct Case {
        const char* name;
        QPoint position;
        QString text;
    };
    const Case cases[] = {
        {"Label1", {104, 16}, "Tilvaro Lite - Brindlewood Edition"},
        {"Label2", {104, 32}, "Version 6.0"},
        {"Label3", {104, 48}, QString::fromUtf8(RightsNotice)},
        {"Label4", {104, 64}, "Orvenda (" + QString::fromUtf8(MakerWebAddress) + ")"},
        {"Label5", {8, 12}, "This software is based in part on the work of the Independent JPEG Group."},
    };
    for (const auto& c : cases) {
        auto* label = child<QLabel>(c.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), c.position) << c.name;
        EXPECT_EQ(label->text(), c.text) << c.name;
        // The name is wrapped in a QByteArray to compare characters rather than pointers. Label1
        // is the one label in the table expected to be bold.
        EXPECT_EQ(label->font().bold(), QByteArray(c.name) == "Label1") << c.name;
    }
    EXPECT_TRUE(child<QLabel>("Label4")->font().underline());
    EXPECT_EQ(child<QLabel>("Label4")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(child<QLabel>("Image1")->geometry(), QRect(40, 16, 33, 33));
    EXPECT_EQ(child<QGroupBox>("GroupBox1")->geometry(), QRect(8, 0, 297, 89));
    EXPECT_EQ(child<QGroupBox>("GroupBox2")->geometry(), QRect(8, 96, 297, 49));
    EXPECT_EQ(child<QGroupBox>("GroupBox1")->title(), QString());

    auto* acknowledgement = child<QLabel>("Label5");
    EXPECT_EQ(acknowledgement->size(), QSize(229, 26));
    EXPECT_EQ(acknowledgement->heightForWidth(229), 26) << "two lines of 13 pixels";
    // The link's length depends on the maker's address, a build setting, so only fixed texts are held to it.
    for (const char* name : {"Label1", "Label2", "Label3"}) {
        const QWidget* label = child<QLabel>(name);
        // 297 is the group box's width and 3 pixels are kept for its edge. A label at x 104 may be
        // at most 191 wide, as right() is then 104 + 191 - 1 = 294.
        EXPECT_LE(label->geometry().right(), 297 - 3) << name << " stays inside its group box";
    }
}

TEST_F(About, OkIsTheDefaultButtonAndAccepts) {
    auto* ok = child<QPushButton>("BitBtn1");
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->geometry(), QRect(120, 152, 75, 25));
    EXPECT_FALSE(ok->icon().isNull());
    EXPECT_TRUE(ok->isDefault());

    struct Case {
        const char* how;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"Enter", [&] { QTest::keyClick(&box, Qt::Key_Return); }},
        {"click", [&] { QTest::mouseClick(ok, Qt::LeftButton); }},
    };
    for (const auto& c : cases) {
        // Wipes the Accepted left by the previous case, so that each way of pressing OK has to
        // produce its own.
        box.setResult(QDialog::Rejected);
        // Unlike exec, open returns at once, which leaves the test free to send the key or click.
        box.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        c.press();
        EXPECT_FALSE(box.isVisible()) << c.how;
        EXPECT_EQ(box.result(), QDialog::Accepted) << c.how;
    }
}

TEST_F(About, MakersLinkOpensTheIndexPageAndTheBoxStays) {
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(child<QLabel>("Label4"), Qt::LeftButton);
    // The page name is added for the shell alone; the label shows the bare address.
    EXPECT_EQ(shell.opened, QStringList{QString::fromUtf8(MakerWebAddress) + QStringLiteral("/index.html")});
    EXPECT_TRUE(box.isVisible());
    // A click on an ordinary label must leave the count at the one address opened before.
    QTest::mouseClick(child<QLabel>("Label2"), Qt::LeftButton);
    EXPECT_EQ(shell.opened.size(), 1);
}

TEST_F(About, IsCentredOnTheScreen) {
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centres are whole pixels and sizes may be even, so a small rounding difference is allowed.
    EXPECT_LE((box.frameGeometry().center() - screen.center()).manhattanLength(), 2);
    saveScreenshot(box, QStringLiteral("about"));
}

} // namespace
