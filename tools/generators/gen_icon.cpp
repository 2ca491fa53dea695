// Writes the icons: the program's numbered tiles and the greeting window's puzzle piece, as a 32 x 32
// PNG or as a Windows icon file of every size Explorer and the title bars ask for, and the small
// OK and close glyphs of the Windows player's buttons.
#include "bytebuffer.h"
#include "commandline.h"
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
    explicit Icon(int size = Size) : size_(size), pixels_(static_cast<std::size_t>(size * size * 4), 0) {}

    int size() const { return size_; }

    void set(int x, int y, Rgba c) {
        if (x < 0 || y < 0 || x >= size_ || y >= size_)
            return;
        uint8_t* p = &pixels_[(y * size_ + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }

    const uint8_t* at(int x, int y) const { return &pixels_[(y * size_ + x) * 4]; }

    void fill(int x0, int y0, int x1, int y1, Rgba c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                set(x, y, c);
    }

    std::vector<uint8_t> png(bool compressed = false) const {
        return encodePng(size_, size_, pixels_, compressed);
    }

    // The pixels as an icon file's image: a 32-bit bitmap with its alpha, and the mask that older
    // readers go by (set where the icon is fully transparent).
    std::vector<uint8_t> bitmap() const {
        ByteBuffer out;
        const int maskStride = (size_ + 31) / 32 * 4; // one-bit pixels in whole DWORDs
        out.le32(40);
        out.le32(static_cast<uint32_t>(size_));
        out.le32(static_cast<uint32_t>(size_ * 2)); // the colour image and the mask, one above the other
        out.le16(1);
        out.le16(32);
        out.le32(0);
        out.le32(static_cast<uint32_t>(size_ * size_ * 4 + size_ * maskStride));
        out.le32(0);
        out.le32(0);
        out.le32(0);
        out.le32(0);
        for (int y = size_ - 1; y >= 0; --y)
            for (int x = 0; x < size_; ++x) {
                const uint8_t* p = at(x, y);
                out.u8(p[2]);
                out.u8(p[1]);
                out.u8(p[0]);
                out.u8(p[3]);
            }
        for (int y = size_ - 1; y >= 0; --y)
            for (int byte = 0; byte < maskStride; ++byte) {
                uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = byte * 8 + bit;
                    if (x >= size_ || at(x, y)[3] == 0)
                        bits |= static_cast<uint8_t>(0x80 >> bit);
                }
                out.u8(bits);
            }
        return out.bytes();
    }

private:
    int size_;
    std::vector<uint8_t> pixels_;
};

// An icon file holding every image, smallest first. The 256 x 256 image is kept as PNG, as Windows
// reads it since Vista, compressed: as a bitmap it alone would weigh 256 KiB.
std::vector<uint8_t> iconFile(const std::vector<Icon>& images) {
    std::vector<std::vector<uint8_t>> data;
    for (const Icon& image : images)
        data.push_back(image.size() >= 256 ? image.png(true) : image.bitmap());
    ByteBuffer out;
    out.le16(0);
    out.le16(1); // an icon
    out.le16(static_cast<uint16_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = images[i].size();
        out.u8(static_cast<uint8_t>(size >= 256 ? 0 : size)); // 0 stands for 256
        out.u8(static_cast<uint8_t>(size >= 256 ? 0 : size));
        out.u8(0);
        out.u8(0);
        out.le16(1);  // planes
        out.le16(32); // bits a pixel
        out.le32(static_cast<uint32_t>(data[i].size()));
        out.le32(offset);
        offset += static_cast<uint32_t>(data[i].size());
    }
    for (const auto& bytes : data)
        for (const uint8_t b : bytes)
            out.u8(b);
    return out.bytes();
}

// The 32 x 32 drawing at another size, each new pixel the area-weighted mean of the pixels it
// covers, colours weighted by their alpha: whole multiples stay crisp, and nothing is invented.
Icon resampled(const Icon& from, int size) {
    if (size == from.size())
        return from;
    Icon to(size);
    const double scale = static_cast<double>(from.size()) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0, area = 0;
            const double x0 = x * scale, x1 = (x + 1) * scale, y0 = y * scale, y1 = (y + 1) * scale;
            for (int sy = static_cast<int>(y0); sy < from.size() && sy < y1; ++sy)
                for (int sx = static_cast<int>(x0); sx < from.size() && sx < x1; ++sx) {
                    const double w = (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0)) *
                                     (std::min<double>(sy + 1, y1) - std::max<double>(sy, y0));
                    const uint8_t* p = from.at(sx, sy);
                    const double wa = w * p[3];
                    r += wa * p[0];
                    g += wa * p[1];
                    b += wa * p[2];
                    a += wa;
                    area += w;
                }
            if (a > 0)
                to.set(x, y,
                       {static_cast<uint8_t>(std::lround(r / a)), static_cast<uint8_t>(std::lround(g / a)),
                        static_cast<uint8_t>(std::lround(b / a)),
                        static_cast<uint8_t>(std::lround(a / area))});
        }
    return to;
}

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

// A jigsaw piece in horizontal rainbow bands with a black outline, on a transparent background,
// drawn from its shapes at any size; the 32 x 32 drawing is the reference.
Icon greetingIcon(int size = Size) {
    Icon icon(size);
    const double unit = static_cast<double>(Size) / size; // the 32 x 32 drawing's pixels per pixel
    const std::array<Rgba, 5> bands{{{232, 32, 32, 255},
                                     {252, 216, 24, 255},
                                     {40, 184, 64, 255},
                                     {40, 96, 232, 255},
                                     {152, 48, 192, 255}}};
    constexpr int Sub = 8;
    const double outline =
        std::max(1.0, unit); // drawn inside the edge, so straight edges stay crisp and black
    constexpr double Top = 3, Bottom = 29;
    for (int y = 0; y < size; ++y) {
        int band = std::clamp(static_cast<int>(((y + 0.5) * unit - Top) * 5 / (Bottom - Top)), 0, 4);
        for (int x = 0; x < size; ++x) {
            // Average the colour over a grid of sample points; the alpha is the covered share.
            int covered = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < Sub; ++sy)
                for (int sx = 0; sx < Sub; ++sx) {
                    double d = pieceDistance((x + (sx + 0.5) / Sub) * unit, (y + (sy + 0.5) / Sub) * unit);
                    if (d > 0)
                        continue;
                    Rgba c = d >= -outline ? Black : bands[band];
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

// The distance from a point to a stroke of the given half-width between two points.
double strokeDistance(double x, double y, double ax, double ay, double bx, double by, double halfWidth) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double px = ax + t * dx - x, py = ay + t * dy - y;
    return std::sqrt(px * px + py * py) - halfWidth;
}

// A button's glyph in a 16-unit square drawn at any size: a green tick for OK, a red cross for
// closing, the marks the Linux player's buttons carry.
Icon buttonGlyph(bool tick, int size) {
    Icon icon(size);
    const double unit = 16.0 / size;
    const Rgba colour = tick ? Rgba{24, 150, 40, 255} : Rgba{196, 36, 36, 255};
    constexpr int Sub = 8;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            for (int sy = 0; sy < Sub; ++sy)
                for (int sx = 0; sx < Sub; ++sx) {
                    const double px = (x + (sx + 0.5) / Sub) * unit, py = (y + (sy + 0.5) / Sub) * unit;
                    const double d = tick ? std::min(strokeDistance(px, py, 2.5, 8.5, 6.5, 12.5, 1.4),
                                                     strokeDistance(px, py, 6.5, 12.5, 13.5, 3.5, 1.4))
                                          : std::min(strokeDistance(px, py, 3.5, 3.5, 12.5, 12.5, 1.4),
                                                     strokeDistance(px, py, 12.5, 3.5, 3.5, 12.5, 1.4));
                    covered += d <= 0;
                }
            if (covered > 0)
                icon.set(x, y,
                         {colour.r, colour.g, colour.b,
                          static_cast<uint8_t>((covered * 255 + Sub * Sub / 2) / (Sub * Sub))});
        }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    const char* usage = "tilvaro|greeting|ok|close OUT.png|OUT.ico";
    if (auto done = answerHelpOrRefuse(argc, argv, usage))
        return *done;
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "tilvaro" && kind != "greeting" && kind != "ok" && kind != "close") {
        std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
        return 2;
    }
    const std::string out = argv[2];
    const bool ico = out.size() > 4 && out.compare(out.size() - 4, 4, ".ico") == 0;
    std::vector<Icon> images;
    if (kind == "ok" || kind == "close") {
        // A button's glyph at 100 %, 125 %, 150 % and 200 % of the small icon size.
        for (const int size : {16, 20, 24, 32})
            images.push_back(buttonGlyph(kind == "ok", size));
    } else {
        // The small icon, its 150 % size, the large icon, Explorer's medium and huge views.
        for (const int size : {16, 24, Size, 48, 256})
            if (ico || size == Size)
                images.push_back(kind == "tilvaro" ? resampled(programIcon(), size) : greetingIcon(size));
    }
    std::string error;
    if (!writeFile(out, ico ? iconFile(images) : images.front().png(), error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
