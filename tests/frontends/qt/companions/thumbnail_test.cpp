// The thumbnail window: half the picture's size in the work area's corner, the picture stretched
// without blending, white without a picture, and the close box answered after the close.
#include "frontends/qt/thumbnailwindow.h"
#include "screenshots.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

QImage pixels(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QSet<QRgb> colours(const QImage& image) {
    QSet<QRgb> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            found.insert(image.pixel(x, y));
    return found;
}

// Four one-colour quarters, so stretching shows where every source pixel went.
QImage quarters(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

class Thumbnail : public ::testing::Test {
protected:
    int closeBoxCalls = 0;
    std::unique_ptr<ThumbnailWindow> window = std::make_unique<ThumbnailWindow>(nullptr, [this] { ++closeBoxCalls; });

    void expectInCorner() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect outer = window->frameGeometry();
        EXPECT_EQ(outer.x() + outer.width(), area.x() + area.width() - 1);
        EXPECT_EQ(outer.y() + outer.height(), area.y() + area.height() - 1);
    }
};

TEST_F(Thumbnail, IsASizeableToolWindowOnTop) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Thumbnail"));
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowType(), Qt::Tool);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(window->frameGeometry().size(), QSize(172, 151));
    EXPECT_NE(window->minimumSize(), window->maximumSize());
}

TEST_F(Thumbnail, TakesHalfThePictureInTheWorkAreasCorner) {
    struct Case {
        QSize picture;
        QSize client;
    };
    const Case cases[] = {{{640, 480}, {320, 240}}, {{641, 481}, {320, 240}}, {{200, 99}, {100, 49}}};
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const auto& c : cases) {
        const QImage picture = quarters(c.picture.width(), c.picture.height());
        window->SetPicture(&picture);
        EXPECT_EQ(window->size(), c.client);
        expectInCorner();
        window->SetPicture(nullptr);
    }
}

TEST_F(Thumbnail, ShowingPlacesTheWindowInTheCornerAtItsPresentSize) {
    window->resize(150, 90);
    window->move(10, 10);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(150, 90));
    expectInCorner();
}

TEST_F(Thumbnail, WithoutAPictureItKeepsSizeAndPlaceAndPaintsWhite) {
    const QImage picture = quarters(300, 200);
    window->SetPicture(&picture);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect before = window->geometry();
    window->SetPicture(nullptr);
    EXPECT_EQ(window->Picture(), nullptr);
    EXPECT_EQ(window->geometry(), before);
    EXPECT_EQ(colours(pixels(window.get())), QSet<QRgb>{qRgb(255, 255, 255)});
}

TEST_F(Thumbnail, PictureIsStretchedToAnySizeWithoutBlending) {
    const QImage picture = quarters(8, 6);
    window->SetPicture(&picture);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(4, 3));
    window->resize(200, 90);
    const QImage shown = pixels(window.get());
    ASSERT_EQ(shown.size(), QSize(200, 90));
    const QSet<QRgb> expected{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    EXPECT_EQ(colours(shown), expected);
    EXPECT_EQ(shown.pixel(99, 44), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(100, 44), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(99, 45), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(199, 89), qRgb(255, 255, 0));
    saveScreenshot(*window, QStringLiteral("thumbnail"));
}

TEST_F(Thumbnail, CloseBoxIsAnsweredAfterTheCloseHasFinished) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Like the game window, the answer destroys the thumbnail.
    window = std::make_unique<ThumbnailWindow>(nullptr, [this] {
        ++closeBoxCalls;
        window.reset();
    });
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(closeBoxCalls, 0);
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(closeBoxCalls, 1);
    EXPECT_EQ(window, nullptr);
}

TEST_F(Thumbnail, CloseBoxAnswerIsDroppedWhenTheWindowIsAlreadyGone) {
    window->show();
    window->close();
    window.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(closeBoxCalls, 0);
}

} // namespace
