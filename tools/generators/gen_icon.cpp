// Writes the two 32 x 32 icons: the program's numbered-tiles icon and the greeting window's puzzle piece.
#include "commandline.h"
#include "bytebuffer.h"
#include "imageencoders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int Size = 32;

struct Rgba {
    uint8_t r, g, b, a;
};

class Icon {
public:
    Icon() : pixels_(Size * Size * 4, 0) {}

    void set(int x, int y, Rgba c) {
        if (x < 0 || y < 0 || x >= Size || y >= Size)
            return;
        uint8_t* p = &pixels_[(y * Size + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }

    void fill(int x0, int y0, int x1, int y1, Rgba c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                set(x, y, c);
    }

    std::vector<uint8_t> png() const { return encodePng(Size, Size, pixels_); }

    // The same pixels as a Windows icon file: one 32-bit image with its alpha, and the mask that
    // older readers go by (set where the icon is fully transparent).
    std::vector<uint8_t> ico() const {
        ByteBuffer out;
        const uint32_t maskStride = 4; // 32 one-bit pixels a row, already a whole number of DWORDs
        const uint32_t imageSize = 40 + Size * Size * 4 + Size * maskStride;
        out.le16(0);
        out.le16(1); // an icon
        out.le16(1); // one image
        out.u8(Size);
        out.u8(Size);
        out.u8(0);
        out.u8(0);
        out.le16(1);  // planes
        out.le16(32); // bits a pixel
        out.le32(imageSize);
        out.le32(6 + 16);
        out.le32(40);
        out.le32(Size);
        out.le32(Size * 2); // the colour image and the mask, one above the other
        out.le16(1);
        out.le16(32);
        out.le32(0);
        out.le32(Size * Size * 4 + Size * maskStride);
        out.le32(0);
        out.le32(0);
        out.le32(0);
        out.le32(0);
        for (int y = Size - 1; y >= 0; --y)
            for (int x = 0; x < Size; ++x) {
                const uint8_t* p = &pixels_[(y * Size + x) * 4];
                out.u8(p[2]);
                out.u8(p[1]);
                out.u8(p[0]);
                out.u8(p[3]);
            }
        for (int y = Size - 1; y >= 0; --y)
            for (uint32_t byte = 0; byte < maskStride; ++byte) {
                uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if (pixels_[(y * Size + static_cast<int>(byte) * 8 + bit) * 4 + 3] == 0)
                        bits |= static_cast<uint8_t>(0x80 >> bit);
                out.u8(bits);
            }
        return out.bytes();
    }

private:
    std::vector<uint8_t> pixels_;
};

constexpr Rgba Black{0, 0, 0, 255};
constexpr Rgba White{255, 255, 255, 255};
constexpr Rgba Silver{192, 192, 192, 255};
constexpr Rgba Shade{128, 128, 128, 255};

// Digits drawn with two-pixel strokes; they stay crisp at the icon's size.
using Glyph = std::array<const char*, 10>;
constexpr std::array<Glyph, 4> Digits{{
    {"...##..", "..###..", ".####..", "...##..", "...##..", "...##..", "...##..", "...##..", "...##..",
     ".######"},
    {".#####.", "##...##", ".....##", ".....##", "....##.", "...##..", "..##...", ".##....", "##.....",
     "#######"},
    {".#####.", "##...##", ".....##", ".....##", "..####.", ".....##", ".....##", ".....##", "##...##",
     ".#####."},
    {"....##.", "...###.", "..####.", ".##.##.", "##..##.", "#######", "....##.", "....##.", "....##.",
     "....##."},
}};

void drawGlyph(Icon& icon, const Glyph& glyph, int left, int top, Rgba color) {
    for (int row = 0; row < 10; ++row)
        for (int col = 0; glyph[row][col]; ++col)
            if (glyph[row][col] == '#')
                icon.set(left + col, top + row, color);
}

// A grey square cut into four bevelled tiles by black lines, numbered 1 to 4 in red, yellow, blue and green.
Icon programIcon() {
    Icon icon;
    icon.fill(0, 0, Size - 1, Size - 1, Black);
    const std::array<Rgba, 4> colors{
        {{220, 16, 16, 255}, {255, 226, 0, 255}, {24, 48, 232, 255}, {0, 168, 32, 255}}};
    for (int tile = 0; tile < 4; ++tile) {
        int x0 = tile % 2 == 0 ? 1 : 17, y0 = tile < 2 ? 1 : 17;
        int x1 = x0 + 13, y1 = y0 + 13;
        icon.fill(x0, y0, x1, y1, Silver);
        icon.fill(x0, y0, x1, y0, White);
        icon.fill(x0, y0, x0, y1, White);
        icon.fill(x0 + 1, y1, x1, y1, Shade);
        icon.fill(x1, y0 + 1, x1, y1, Shade);
        // A dark drop shadow keeps the yellow readable on grey.
        drawGlyph(icon, Digits[tile], x0 + 4, y0 + 3, {64, 64, 64, 255});
        drawGlyph(icon, Digits[tile], x0 + 3, y0 + 2, colors[tile]);
    }
    return icon;
}

// Signed distances in pixels, negative inside, so edges and the outline can be antialiased.
double circleDistance(double x, double y, double cx, double cy, double r) {
    return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r;
}

double boxDistance(double x, double y, double left, double top, double right, double bottom) {
    double dx = std::max(left - x, x - right), dy = std::max(top - y, y - bottom);
    double ox = std::max(dx, 0.0), oy = std::max(dy, 0.0);
    double outside = std::sqrt(ox * ox + oy * oy);
    return outside + std::min(std::max(dx, dy), 0.0);
}

// The piece: a square body with knobs at the top and right and sockets at the left and bottom.
double pieceDistance(double x, double y) {
    double body = boxDistance(x, y, 3, 9, 23, 29);
    body = std::max(body, -circleDistance(x, y, 5.4, 19, 3.2));
    body = std::max(body, -circleDistance(x, y, 13, 26.6, 3.2));
    double knobs = std::min(circleDistance(x, y, 13, 6.6, 3.6), circleDistance(x, y, 25.4, 19, 3.6));
    return std::min(body, knobs);
}

// A jigsaw piece in horizontal rainbow bands with a black outline, on a transparent background.
Icon greetingIcon() {
    Icon icon;
    const std::array<Rgba, 5> bands{{{232, 32, 32, 255},
                                     {252, 216, 24, 255},
                                     {40, 184, 64, 255},
                                     {40, 96, 232, 255},
                                     {152, 48, 192, 255}}};
    constexpr int Sub = 8;
    constexpr double Outline = 1.0; // drawn inside the edge, so straight edges stay crisp and black
    constexpr double Top = 3, Bottom = 29;
    for (int y = 0; y < Size; ++y) {
        int band = std::clamp(static_cast<int>((y + 0.5 - Top) * 5 / (Bottom - Top)), 0, 4);
        for (int x = 0; x < Size; ++x) {
            // Average the colour over a grid of sample points; the alpha is the covered share.
            int covered = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < Sub; ++sy)
                for (int sx = 0; sx < Sub; ++sx) {
                    double d = pieceDistance(x + (sx + 0.5) / Sub, y + (sy + 0.5) / Sub);
                    if (d > 0)
                        continue;
                    Rgba c = d >= -Outline ? Black : bands[band];
                    ++covered;
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            if (covered > 0)
                icon.set(x, y,
                         {static_cast<uint8_t>(r / covered), static_cast<uint8_t>(g / covered),
                          static_cast<uint8_t>(b / covered),
                          static_cast<uint8_t>((covered * 255 + Sub * Sub / 2) / (Sub * Sub))});
        }
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    if (auto done = answerHelpOrRefuse(argc, argv, "tilvaro|greeting OUT.png|OUT.ico"))
        return *done;
    if (argc != 3 || (std::strcmp(argv[1], "tilvaro") != 0 && std::strcmp(argv[1], "greeting") != 0)) {
        std::fprintf(stderr, "usage: %s tilvaro|greeting OUT.png|OUT.ico\n", argv[0]);
        return 2;
    }
    const Icon icon = std::strcmp(argv[1], "tilvaro") == 0 ? programIcon() : greetingIcon();
    const std::string out = argv[2];
    const bool ico = out.size() > 4 && out.compare(out.size() - 4, 4, ".ico") == 0;
    std::string error;
    if (!writeFile(out, ico ? icon.ico() : icon.png(), error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
