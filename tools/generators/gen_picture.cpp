// Paints the demo card's picture, a sunset landscape with hills, flowers and balloons, as JPEG or 24-bit BMP.
#include "commandline.h"
#include "bytebuffer.h"
#include "fixedrandom.h"
#include "imageencoders.h"
#include "picture/jpegencoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Paints a landscape into an 8-bit RGB canvas and writes it as JPEG or BMP. main checks the
// arguments, paintPicture fills the canvas from the sky forward, and the finished pixels go to one
// of the two encoders. Shapes compute a signed distance to their edge, turn it into coverage and
// blend that over what is already there, so the order of the calls is the depth order. Positions
// follow the width and height, most sizes the shorter side. The scattered details share one seeded
// generator, so an added or removed draw changes the details after it.
constexpr int MaxSide = 10000;
constexpr double Pi = 3.14159265358979323846;

// Channels run from 0 to 255 but stay fractional, so mixing and shading lose nothing until
// Canvas::blend rounds them to bytes.
struct Color {
    double r, g, b;
};

// t = 0 gives a and t = 1 gives b. Nothing is clamped here, so callers keep t within that range.
Color mix(Color a, Color b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Smooth value noise in about [-1, 1], with features about cell pixels across.
double patchNoise(double x, double y, double cell) {
    // Hashes a grid point to a fixed value from -1 to 1: the low 16 bits, 0 to 65535, divided by
    // 32767.5, less 1. It depends on the coordinates alone, so neighbouring cells agree on their
    // shared corners and no seams appear.
    auto lattice = [](long ix, long iy) {
        uint64_t h = static_cast<uint64_t>(ix) * 0x9E3779B97F4A7C15ull ^
                     static_cast<uint64_t>(iy) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return static_cast<double>(h & 0xFFFF) / 32767.5 - 1.0;
    };
    double fx = x / cell, fy = y / cell;
    long ix = static_cast<long>(std::floor(fx)), iy = static_cast<long>(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    // Easing the fractions flattens the slope at both ends of a cell, so the grid does not show as
    // creases: 0.25 becomes 0.0625 * 2.5 = 0.156.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    double top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * tx;
    double bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

double clamp01(double v) {
    return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

// Antialiased coverage of a pixel whose centre lies dist pixels outside a shape's edge (negative inside).
double coverage(double dist) {
    // The edge is a ramp one pixel wide: a distance of 0 gives half cover, 0.2 gives 0.3, and half
    // a pixel either way gives none or all.
    return clamp01(0.5 - dist);
}

// Pixels are stored row by row from the top, three bytes each in the order red, green, blue, with
// no padding between rows. writeJpeg's row arithmetic relies on this layout.
class Canvas {
public:
    Canvas(int width, int height)
        : width_(width), height_(height), rgb_(static_cast<size_t>(width) * height * 3, 0) {}

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& rgb() const { return rgb_; }

    // Moves the pixel towards c by the share alpha. Pixels off the canvas are ignored, so shapes
    // may hang over its border, and an alpha above 1 counts as 1.
    void blend(int x, int y, Color c, double alpha) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0.0)
            return;
        uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
        const double channels[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) {
            double v = p[i] + (channels[i] - p[i]) * std::min(alpha, 1.0);
            // Adding 0.5 before the cast rounds to the nearest value, and the clamp keeps a
            // channel beyond 255 from wrapping round.
            p[i] = static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
        }
    }

    // Runs paint(x, y, cx, cy) over every pixel of the box around a shape, clipped to the canvas;
    // cx and cy are the pixel's centre.
    template <typename Paint> void forBox(double left, double top, double right, double bottom, Paint paint) {
        // The extra pixel on each side leaves room for the soft edge. A box wholly off the canvas
        // ends up with its first column or row past its last, and the loops do nothing.
        int x0 = std::max(0, static_cast<int>(std::floor(left)) - 1);
        int y0 = std::max(0, static_cast<int>(std::floor(top)) - 1);
        int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(right)) + 1);
        int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(bottom)) + 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                paint(x, y, x + 0.5, y + 0.5);
    }

    void ellipse(double cx, double cy, double rx, double ry, Color c, double alpha = 1.0) {
        // A minimum radius avoids dividing by zero and keeps tiny dots visible: at 0.3 a pixel
        // centred on the dot still gets a cover of 0.8.
        rx = std::max(rx, 0.3);
        ry = std::max(ry, 0.3);
        forBox(cx - rx, cy - ry, cx + rx, cy + ry, [&](int x, int y, double px, double py) {
            double nx = (px - cx) / rx, ny = (py - cy) / ry;
            // This is exact for circles but only an approximation for ellipses, whose edge is
            // softer along the longer axis: with radii 20 and 10, a point one pixel beyond the
            // long tip counts as only 0.5 away.
            double dist = (std::sqrt(nx * nx + ny * ny) - 1.0) * std::min(rx, ry);
            blend(x, y, c, alpha * coverage(dist));
        });
    }

    void circle(double cx, double cy, double r, Color c, double alpha = 1.0) {
        ellipse(cx, cy, r, r, c, alpha);
    }

    void line(double x0, double y0, double x1, double y1, double thickness, Color c) {
        double half = std::max(thickness, 1.0) / 2.0;
        // The lower bound on the squared length avoids dividing zero by zero when both ends
        // coincide; the line then becomes a round dot.
        double dx = x1 - x0, dy = y1 - y0, len2 = std::max(dx * dx + dy * dy, 1e-9);
        forBox(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
               std::max(y0, y1) + half, [&](int x, int y, double px, double py) {
                   // t is the nearest point's place along the segment. Clamping it to the ends
                   // gives the stroke round caps.
                   double t = clamp01(((px - x0) * dx + (py - y0) * dy) / len2);
                   double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
                   blend(x, y, c, coverage(std::sqrt(ex * ex + ey * ey) - half));
               });
    }

    // Fills everything below a ridge line, shading from the ridge's colour to the foot's colour,
    // mottled in patches about patch pixels wide so that no two stretches of ground look the same.
    template <typename Ridge> void landBelow(Ridge ridge, Color atRidge, Color atFoot, double patch) {
        for (int x = 0; x < width_; ++x) {
            double edge = ridge(x + 0.5);
            // Starts at the row the ridge passes through, or at the top row if the ridge lies
            // above the canvas.
            for (int y = std::max(0, static_cast<int>(std::floor(edge))); y < height_; ++y) {
                double depth = (y + 0.5 - edge) / std::max(height_ - edge, 1.0);
                // The two noise layers together reach about 1.5 either way, which shifts the
                // gradient by up to 0.45 and the brightness by about a tenth.
                double mottle =
                    patchNoise(x + 0.5, y + 0.5, patch) + 0.5 * patchNoise(x + 0.5, y + 0.5, patch / 3);
                Color ground = mix(atRidge, atFoot, clamp01(depth + 0.3 * mottle));
                double light = 1.0 + 0.07 * mottle;
                ground = {ground.r * light, ground.g * light, ground.b * light};
                // The alpha is the part of the pixel below the ridge: with the edge at 10.3, row
                // 10 gets 0.7 and row 11 is full.
                blend(x, y, ground, clamp01(y + 1.0 - edge));
            }
        }
    }

private:
    int width_, height_;
    std::vector<uint8_t> rgb_;
};

void paintSky(Canvas& c, double sunX, double sunY, double scale) {
    struct Stop {
        double at;
        Color color;
    };
    // The stops must rise from 0 to 1, because the search below takes the first one at or past the
    // row. A row at 0.4 falls halfway between the stops at 0.3 and 0.5.
    const Stop stops[] = {{0.0, {34, 46, 120}},
                          {0.3, {104, 78, 160}},
                          {0.5, {226, 128, 128}},
                          {0.62, {252, 176, 112}},
                          {1.0, {255, 214, 140}}};
    const Color glow{255, 196, 120};
    for (int y = 0; y < c.height(); ++y) {
        double v = (y + 0.5) / c.height();
        Color row = stops[0].color;
        for (size_t i = 1; i < std::size(stops); ++i)
            if (v <= stops[i].at) {
                row = mix(stops[i - 1].color, stops[i].color,
                          (v - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
                break;
            } else {
                row = stops[i].color;
            }
        double dy = (y + 0.5 - sunY) / (0.3 * scale);
        for (int x = 0; x < c.width(); ++x) {
            double dx = (x + 0.5 - sunX) / (0.3 * scale);
            // Full alpha replaces whatever the pixel held, so the sky has to be painted first. The
            // tint that follows is strongest at the left edge, and the glow falls from 0.7 at the
            // sun's centre to 0.35 at 0.3 * scale away.
            c.blend(x, y, row, 1.0);
            c.blend(x, y, {60, 40, 110}, 0.22 * (1.0 - (x + 0.5) / c.width())); // dusk deepens to the east
            c.blend(x, y, glow, 0.7 / (1.0 + dx * dx + dy * dy));
        }
    }
}

void paintCloud(Canvas& c, double cx, double cy, double size) {
    // Each puff is an x offset, a y offset and a radius, all in multiples of size.
    const double puffs[][3] = {
        {-1.2, 0.25, 0.55}, {-0.5, -0.1, 0.8}, {0.35, -0.25, 0.95}, {1.15, 0.1, 0.65}, {0.2, 0.3, 0.7}};
    for (const auto& p : puffs)
        c.circle(cx + p[0] * size, cy + p[1] * size, p[2] * size, {255, 232, 228}, 0.9);
}

void paintBalloon(Canvas& c, double cx, double cy, double size, Color color) {
    double rx = 0.8 * size, ry = size;
    // The string goes first, so the knot covers its upper end and the body then covers the top of
    // the knot.
    c.line(cx, cy + ry, cx + 0.25 * size, cy + 3.2 * size, 0.08 * size, {70, 60, 70});
    c.ellipse(cx, cy + ry, 0.15 * size, 0.12 * size, mix(color, {0, 0, 0}, 0.3));
    c.ellipse(cx, cy, rx, ry, color);
    c.ellipse(cx - 0.3 * rx, cy - 0.35 * ry, 0.22 * rx, 0.3 * ry, {255, 255, 255}, 0.55);
}

void paintTree(Canvas& c, double baseX, double baseY, double size) {
    // baseY is the foot, and y grows downwards. The trunk ends at 1.4 sizes, inside the crown that
    // starts at 1.1, so no gap shows between them.
    c.line(baseX, baseY, baseX, baseY - 1.4 * size, 0.28 * size, {96, 64, 40});
    const Color leaves{44, 112, 52};
    c.circle(baseX, baseY - 1.9 * size, 0.8 * size, leaves);
    c.circle(baseX - 0.55 * size, baseY - 1.45 * size, 0.6 * size, leaves);
    c.circle(baseX + 0.55 * size, baseY - 1.5 * size, 0.62 * size, leaves);
    c.circle(baseX - 0.2 * size, baseY - 2.2 * size, 0.4 * size, {70, 140, 70}, 0.8);
}

void paintHouse(Canvas& c, double left, double baseY, double size) {
    auto box = [&](double l, double t, double r, double b, Color color) {
        c.forBox(l, t, r, b, [&](int x, int y, double px, double py) {
            // The largest of the four side distances is negative only inside the box, and it keeps
            // the corners square.
            double dist = std::max(std::max(l - px, px - r), std::max(t - py, py - b));
            c.blend(x, y, color, coverage(dist));
        });
    };
    double right = left + 1.6 * size, wallTop = baseY - size;
    box(left, wallTop, right, baseY, {236, 222, 196});
    c.forBox(left - 0.2 * size, wallTop - 0.8 * size, right + 0.2 * size, wallTop,
             [&](int x, int y, double px, double py) {
                 double mid = (left + right) / 2.0, halfWidth = (right - left) / 2.0 + 0.2 * size;
                 double rise = (wallTop - py) / (0.8 * size); // 0 at the eaves, 1 at the ridge
                 // The half-width shrinks to nothing at the ridge. Above it the product turns
                 // negative, which makes the distance positive and leaves those pixels alone; the
                 // second term cuts the roof off flat at the eaves.
                 double dist = std::max(std::abs(px - mid) - halfWidth * (1.0 - rise), py - wallTop);
                 c.blend(x, y, {178, 58, 48}, coverage(dist));
             });
    box(left + 0.2 * size, baseY - 0.6 * size, left + 0.55 * size, baseY, {120, 72, 44});
    box(left + 0.9 * size, baseY - 0.75 * size, left + 1.35 * size, baseY - 0.35 * size, {255, 214, 110});
}

void paintFlower(Canvas& c, double cx, double cy, double r, Color petals) {
    c.line(cx, cy, cx - 0.3 * r, cy + 3.0 * r, 0.35 * r, {36, 96, 40});
    for (int i = 0; i < 5; ++i) {
        // The quarter turn back puts the first petal at the top, and the others follow every 72
        // degrees.
        double a = 2.0 * Pi * i / 5.0 - Pi / 2.0;
        c.circle(cx + std::cos(a) * r, cy + std::sin(a) * r, 0.62 * r, petals);
    }
    // Painted last, the disc closes the gap in the middle: the petals reach inwards only to 0.38
    // r, and it extends to 0.5 r.
    c.circle(cx, cy, 0.5 * r, {250, 200, 40});
}

Canvas paintPicture(int width, int height) {
    Canvas c(width, height);
    double w = width, h = height, s = std::min(w, h);
    double sunX = 0.7 * w, sunY = 0.5 * h;
    paintSky(c, sunX, sunY, s);
    FixedRandom random(0x5EED1E5ull);
    for (int i = 0; i < 90; ++i) {
        // Multiplying two draws crowds the dots towards the top, and they fade to nothing at 0.45
        // of the height, the lowest they can reach.
        double x = random.unit() * w, y = random.unit() * random.unit() * 0.45 * h;
        c.circle(x, y, s * random.between(0.002, 0.005), {255, 250, 230}, 0.9 * (1.0 - y / (0.45 * h)));
    }

    // A sunset sun: warm gradient from the top down, with the sky showing through bands in its lower half.
    double sunR = 0.09 * s;
    c.forBox(sunX - sunR, sunY - sunR, sunX + sunR, sunY + sunR, [&](int x, int y, double px, double py) {
        double dx = px - sunX, dy = py - sunY;
        double t = (dy / sunR + 1.0) / 2.0; // 0 at the top, 1 at the bottom
        double shade = clamp01(t + 0.25 * dx / sunR);
        double band = std::fmod(t * 9.0, 1.0);
        // Returning early leaves the sky showing. The gaps widen downwards: at t = 0.68 the band
        // is 0.12 and the limit 0.152, so the row is skipped, while at t = 0.7 the band is 0.3 and
        // the row is painted.
        if (t > 0.55 && band < 0.1 + 0.4 * (t - 0.55))
            return;
        c.blend(x, y, mix({255, 246, 190}, {255, 150, 90}, shade),
                coverage(std::sqrt(dx * dx + dy * dy) - sunR));
    });

    // Thin streaks of lit cloud and a few birds keep the evening sky from being one smooth gradient.
    for (int i = 0; i < 14; ++i) {
        double x = random.unit() * w, y = random.between(0.26, 0.56) * h;
        c.ellipse(x, y, random.between(0.06, 0.16) * w, random.between(0.004, 0.01) * h, {255, 196, 176},
                  0.45);
    }
    for (int i = 0; i < 6; ++i) {
        double x = random.between(0.45, 0.95) * w, y = random.between(0.3, 0.5) * h,
               span = s * random.between(0.012, 0.02);
        c.line(x - span, y - 0.5 * span, x, y, 0.15 * span, {60, 44, 70});
        c.line(x, y, x + span, y - 0.6 * span, 0.15 * span, {60, 44, 70});
    }
    paintCloud(c, 0.16 * w, 0.14 * h, 0.06 * s);
    paintCloud(c, 0.52 * w, 0.08 * h, 0.045 * s);
    paintCloud(c, 0.86 * w, 0.22 * h, 0.05 * s);
    paintCloud(c, 0.36 * w, 0.34 * h, 0.035 * s);

    auto farRidge = [&](double x) {
        double u = x / w;
        // The two waves add up to at most 0.075, so this ridge stays between 0.505 and 0.655 of
        // the height.
        return h * (0.58 + 0.05 * std::sin(2 * Pi * (1.3 * u + 0.1)) +
                    0.025 * std::sin(2 * Pi * (3.7 * u + 0.6)));
    };
    c.landBelow(farRidge, {118, 96, 156}, {84, 74, 128}, 0.08 * s);
    for (int i = 0; i < 40; ++i) {
        double x = random.unit() * w, r = s * random.between(0.006, 0.011);
        // Centres lie 0.2 to 2.5 radii below the ridge and the shapes reach 1.6 radii up, so some
        // break the skyline and others sit on the slope.
        c.ellipse(x, farRidge(x) + random.between(0.2, 2.5) * r, r, 1.6 * r, {78, 66, 118});
    }
    auto midRidge = [&](double x) {
        double u = x / w;
        return h * (0.69 + 0.06 * std::sin(2 * Pi * (0.9 * u + 0.35)) + 0.02 * std::sin(2 * Pi * 2.9 * u));
    };
    c.landBelow(midRidge, {110, 172, 80}, {58, 124, 52}, 0.07 * s);
    paintTree(c, 0.22 * w, midRidge(0.22 * w) + 0.01 * h, 0.055 * s);
    paintTree(c, 0.3 * w, midRidge(0.3 * w) + 0.01 * h, 0.04 * s);
    // The ridge is sampled at 0.8 of the width, near the middle of the house, and the base is set
    // lower still so that the sloping ground leaves no corner in the air.
    paintHouse(c, 0.76 * w, midRidge(0.8 * w) + 0.03 * h, 0.06 * s);

    for (int i = 0; i < 40; ++i) {
        double x = random.between(0.02, 0.98) * w;
        // The near land is painted afterwards and hides whatever falls below its ridge.
        double y = midRidge(x) + random.between(0.02, 0.12) * h;
        double r = s * random.between(0.012, 0.022);
        c.ellipse(x, y, 1.4 * r, r, {50, 120, 50});
        c.ellipse(x - 0.3 * r, y - 0.3 * r, 0.8 * r, 0.5 * r, {90, 160, 70}, 0.8);
    }

    auto nearRidge = [&](double x) { return h * (0.83 + 0.03 * std::sin(2 * Pi * (1.7 * x / w + 0.2))); };
    c.landBelow(nearRidge, {70, 150, 62}, {36, 104, 42}, 0.06 * s);

    const Color flowerColors[] = {
        {230, 40, 60}, {250, 130, 180}, {255, 255, 250}, {160, 80, 210}, {250, 120, 30}};
    for (int i = 0; i < 70; ++i) {
        double x = random.between(0.01, 0.99) * w;
        double depth = random.unit();
        // A larger depth puts the flower lower and makes it bigger, from 0.006 s just under the
        // ridge to 0.02 s near the bottom edge, which gives the meadow perspective.
        double y = nearRidge(x) + (0.03 + 0.92 * depth) * (h - nearRidge(x));
        paintFlower(c, x, y, s * (0.006 + 0.014 * depth),
                    flowerColors[random.next() % std::size(flowerColors)]);
    }

    paintBalloon(c, 0.08 * w, 0.3 * h, 0.05 * s, {230, 40, 50});
    paintBalloon(c, 0.3 * w, 0.18 * h, 0.04 * s, {250, 210, 40});
    paintBalloon(c, 0.44 * w, 0.26 * h, 0.045 * s, {50, 110, 230});
    paintBalloon(c, 0.62 * w, 0.14 * h, 0.035 * s, {60, 180, 90});
    paintBalloon(c, 0.9 * w, 0.07 * h, 0.04 * s, {240, 110, 190});
    return c;
}

bool writeJpeg(const char* path, const Canvas& canvas, int quality, std::string& error) {
    JpegSettings settings;
    settings.width = canvas.width();
    settings.height = canvas.height();
    settings.quality = quality;
    // The encoder fetches rows through this callback, which returns pointers into the canvas
    // instead of copies. The whole JPEG is in memory before the file is created.
    const std::vector<uint8_t> bytes = encodeJpeg(settings, [&](int32_t y) {
        return canvas.rgb().data() + static_cast<size_t>(y) * canvas.width() * 3;
    });
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        error = std::string("cannot create ") + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the test so that the file is closed even after a short write; a
    // failing close counts as a failed write too, since buffered data may only go out then.
    if (std::fclose(file) != 0 || !written) {
        // The message is built before the partial file is removed, because remove may change
        // errno.
        error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        std::remove(path);
        return false;
    }
    return true;
}

bool parseInt(const char* text, int lo, int hi, int& value) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    // The whole text must be used up, so "12x" is refused, as is an empty argument.
    return ec == std::errc() && ptr == end && ptr != text && value >= lo && value <= hi;
}

bool endsWithNoCase(const std::string& text, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (text.size() < n)
        return false;
    // Only the text is lowered, so the suffix must be passed in lower case. The cast matters
    // because tolower is undefined for negative character values.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
            return false;
    return true;
}

int usage(const char* program, const char* problem) {
    std::fprintf(stderr, "%s: %s\nusage: %s WIDTH HEIGHT OUT.jpg|OUT.bmp [--quality Q]\n", program, problem,
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* program = argv[0];
    if (auto done = answerHelpOrRefuse(argc, argv, "WIDTH HEIGHT OUT.jpg|OUT.bmp [--quality Q]", {"--quality"}))
        return *done;
    // The option and its value come as a pair after the three required arguments, hence 4 or 6 and
    // never 5.
    if (argc != 4 && argc != 6)
        return usage(program, "wrong number of arguments");
    int width = 0, height = 0, quality = 90;
    if (!parseInt(argv[1], 1, MaxSide, width) || !parseInt(argv[2], 1, MaxSide, height))
        return usage(program, "WIDTH and HEIGHT must be whole numbers from 1 to 10000");
    if (argc == 6 && (std::strcmp(argv[4], "--quality") != 0 || !parseInt(argv[5], 1, 100, quality)))
        return usage(program, "the quality is given as --quality Q, Q from 1 to 100");
    std::string out = argv[3];
    // The ending alone picks the format; the quality affects only JPEG.
    bool bmp = endsWithNoCase(out, ".bmp");
    if (!bmp && !endsWithNoCase(out, ".jpg") && !endsWithNoCase(out, ".jpeg"))
        return usage(program, "the output file must end in .jpg, .jpeg or .bmp");

    Canvas picture = paintPicture(width, height);
    std::string error;
    bool ok = bmp ? writeFile(out, encodeBmp24(width, height, picture.rgb()), error)
                  : writeJpeg(out.c_str(), picture, quality, error);
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    return 0;
}
