// The demo picture generator writes readable JPEG and BMP files of any size, the same each time.
#include "generatorrun.h"

#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>

TEST(DemoPicture, WritesEverySizeAsAReadableJpegOrBmp) {
    struct Case {
        int width, height;
        const char* name;
        const char* format;
    };
    // Odd widths give BMP rows that need padding; 2 x 2 is the smallest picture a card may carry.
    const Case cases[] = {
        {2, 2, "tiny.bmp", "BMP"},  {2, 2, "tiny.jpg", "JPEG"},    {3, 5, "odd.BMP", "BMP"},
        {3, 5, "odd.jpeg", "JPEG"}, {641, 479, "wide.bmp", "BMP"}, {641, 479, "wide.jpg", "JPEG"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        std::filesystem::path out = folder.file(c.name);
        RunResult run =
            runProgram(GEN_PICTURE, {std::to_string(c.width), std::to_string(c.height), out.string()});
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.output;
        std::vector<uint8_t> bytes = readBytes(out);
        QImage image;
        ASSERT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), c.format)) << c.name;
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.name;
        if (std::string(c.format) == "BMP") {
            EXPECT_EQ(le16At(bytes, 28), 24) << c.name;
            size_t stride = (static_cast<size_t>(c.width) * 3 + 3) / 4 * 4;
            EXPECT_EQ(bytes.size(), 54 + stride * c.height) << c.name;
        }
    }
}

TEST(DemoPicture, SameArgumentsGiveTheSameBytes) {
    TempFolder folder;
    for (const char* name : {"a.jpg", "b.jpg"})
        ASSERT_EQ(
            runProgram(GEN_PICTURE, {"320", "240", folder.file(name).string(), "--quality", "75"}).exitCode,
            0);
    std::vector<uint8_t> first = readBytes(folder.file("a.jpg"));
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, readBytes(folder.file("b.jpg")));
}

// A scrambled board must be solvable by eye, so no two tiles may look alike.
TEST(DemoPicture, NoTwoTilesOfATenByTenBoardLookAlike) {
    constexpr int Tiles = 10, TileSize = 32;
    TempFolder folder;
    std::filesystem::path out = folder.file("board.bmp");
    std::string side = std::to_string(Tiles * TileSize);
    ASSERT_EQ(runProgram(GEN_PICTURE, {side, side, out.string()}).exitCode, 0);
    QImage image = QImage(QString::fromStdString(out.string()), "BMP").convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(image.width(), Tiles * TileSize);

    std::vector<std::vector<uint8_t>> tiles;
    for (int ty = 0; ty < Tiles; ++ty)
        for (int tx = 0; tx < Tiles; ++tx) {
            std::vector<uint8_t> tile;
            for (int y = 0; y < TileSize; ++y) {
                const uint8_t* row = image.constScanLine(ty * TileSize + y) + tx * TileSize * 3;
                tile.insert(tile.end(), row, row + TileSize * 3);
            }
            tiles.push_back(std::move(tile));
        }
    double closest = 1e9;
    for (size_t a = 0; a < tiles.size(); ++a)
        for (size_t b = a + 1; b < tiles.size(); ++b) {
            long sum = 0;
            for (size_t i = 0; i < tiles[a].size(); ++i)
                sum += std::abs(tiles[a][i] - tiles[b][i]);
            closest = std::min(closest, static_cast<double>(sum) / tiles[a].size());
        }
    EXPECT_GT(closest, 3.0) << "mean difference per colour byte of the two most alike tiles";
}

TEST(DemoPicture, RefusesBadArgumentsAndUnwritablePlaces) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    TempFolder folder;
    std::string out = folder.file("p.jpg").string();
    const Case cases[] = {
        {{}, 2, "usage"},
        {{"0", "10", out}, 2, "WIDTH and HEIGHT"},
        {{"10", "10001", out}, 2, "WIDTH and HEIGHT"},
        {{"10x", "10", out}, 2, "WIDTH and HEIGHT"},
        {{"10", "10", folder.file("p.png").string()}, 2, ".jpg, .jpeg or .bmp"},
        {{"10", "10", out, "--quality", "0"}, 2, "--quality"},
        {{"10", "10", out, "--colour", "50"}, 2, "--quality"},
        {{"10", "10", folder.file("missing/p.jpg").string()}, 1, "cannot create"},
        {{"10", "10", folder.file("missing/p.bmp").string()}, 1, "cannot create"},
    };
    for (const auto& c : cases) {
        RunResult run = runProgram(GEN_PICTURE, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}
