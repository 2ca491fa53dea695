// Camera-shaped test pictures: JPEGs in every colour layout a camera or print shop writes, with
// EXIF orientations, cut short or oversized, and BMPs; all showing one known picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PhotoColour {
    uint8_t r = 0, g = 0, b = 0;
};

// The picture as it must be seen, at (u, v) in [0, 1) from the top-left corner. Each channel is
// linear, so the mean over any area is the colour at its centre, and red grows to the right while
// green grows downwards, so a turned or mirrored picture shows.
PhotoColour photoColourAt(double u, double v);

// The kinds makePhoto knows: rgb (4:2:0 baseline, as cameras write), progressive, grey, cmyk
// (Adobe's inverted CMYK with its APP14 marker), cmyk-plain (no marker, plain ink values), ycck,
// orient1 .. orient8 (stored turned, with the EXIF tag that turns it back), truncated (cut at
// three fifths and closed with an end marker), bmp (24-bit), camera (rgb with a sensor's grain, which
// makes the file as large as a camera's), arithmetic (rgb with arithmetic coding, which libjpeg
// reads and some systems' decoders do not).
const std::vector<std::string>& photoKinds();

// The file for a picture seen as width x height; empty for an unknown kind.
std::vector<uint8_t> makePhoto(const std::string& kind, int width, int height);
