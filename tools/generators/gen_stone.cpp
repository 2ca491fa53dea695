// Writes the stone texture drawn on blocked cells: a 64 x 64, 8-bit BMP with a 33-colour palette.
#include "commandline.h"
#include "bytebuffer.h"
#include "imageencoders.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int Size = 64;
constexpr int Colors = 33;

// A lattice value in [0, 1) from an integer hash of the cell and the octave.
double lattice(int x, int y, int octave) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 static_cast<uint32_t>(octave) * 0xCB1AB31Fu ^ 0x5709E5u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / 16777216.0;
}

double smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

double valueNoise(double x, double y, int cell, int octave) {
    double fx = x / cell, fy = y / cell;
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    double tx = smooth(fx - ix), ty = smooth(fy - iy);
    double top = lattice(ix, iy, octave) + (lattice(ix + 1, iy, octave) - lattice(ix, iy, octave)) * tx;
    double bottom =
        lattice(ix, iy + 1, octave) + (lattice(ix + 1, iy + 1, octave) - lattice(ix, iy + 1, octave)) * tx;
    return top + (bottom - top) * ty;
}

// Brightness of one pixel in [0, 1]: mottled rock, lit from the top left like a block raised off the board.
double stoneValue(int x, int y) {
    double px = x + 0.5, py = y + 0.5;
    double v = 0.38 * valueNoise(px, py, 16, 0) + 0.26 * valueNoise(px, py, 8, 1) +
               0.20 * valueNoise(px, py, 4, 2) + 0.16 * valueNoise(px, py, 2, 3);
    v = 0.12 + 0.75 * (v - 0.5) + 0.3; // keep the face dark and leave room for the rim
    // Scattered pits and glints give the surface grain.
    double grain = lattice(x, y, 9);
    if (grain < 0.035)
        v -= 0.12;
    else if (grain > 0.97)
        v += 0.09;

    int toLeft = x, toTop = y, toRight = Size - 1 - x, toBottom = Size - 1 - y;
    int lit = toLeft < toTop ? toLeft : toTop;
    int shaded = toRight < toBottom ? toRight : toBottom;
    if (shaded < lit && shaded < 3)
        v -= 0.30 * (3 - shaded) / 3.0;
    else if (lit < 3)
        v += 0.28 * (3 - lit) / 3.0;
    else if (lit == 3 || shaded == 3)
        v *= 0.94; // a faint groove where the rim meets the face
    return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

std::vector<PaletteColor> stonePalette() {
    std::vector<PaletteColor> palette;
    for (int i = 0; i < Colors; ++i) {
        double t = static_cast<double>(i) / (Colors - 1);
        // From near-black brown to a warm light grey; red leads green and blue a little for the brown cast.
        palette.push_back({static_cast<uint8_t>(28 + 150 * t), static_cast<uint8_t>(24 + 140 * t),
                           static_cast<uint8_t>(20 + 124 * t)});
    }
    return palette;
}

std::vector<uint8_t> stoneBitmap() {
    std::vector<uint8_t> indices(Size * Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            indices[y * Size + x] = static_cast<uint8_t>(std::floor(stoneValue(x, y) * (Colors - 1) + 0.5));
    return encodeBmp8(Size, Size, stonePalette(), indices);
}

} // namespace

int main(int argc, char** argv) {
    if (auto done = answerHelpOrRefuse(argc, argv, "OUT.bmp"))
        return *done;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.bmp\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!writeFile(argv[1], stoneBitmap(), error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
