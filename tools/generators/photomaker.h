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

// The colour a card must show at (u, v) for a picture of kind laid on background: the picture's own
// colour, as a GIF's palette holds it, with the kind's transparency.
PhotoColour photoSeenAt(const std::string& kind, double u, double v, PhotoColour background);
// The alpha of an -alpha kind at u from the left: clear in the first quarter, half in the second
// (opaque for a GIF, which has nothing in between), opaque beyond; opaque for other kinds.
int photoAlphaAt(const std::string& kind, double u);

// The kinds makePhoto knows: rgb (4:2:0 baseline, as cameras write), progressive, grey, cmyk
// (Adobe's inverted CMYK with its APP14 marker), cmyk-plain (no marker, plain ink values), ycck,
// orient1 .. orient8 (stored turned, with the EXIF tag that turns it back), truncated (cut at
// three fifths and closed with an end marker), bmp (24-bit), camera (rgb with a sensor's grain, which
// makes the file as large as a camera's), arithmetic (rgb with arithmetic coding, which libjpeg
// reads and some systems' decoders do not). Kinds a card carries only converted: png, gif, webp,
// tiff and heic; KIND-alpha with transparency (see photoAlphaAt); png-, webp-, tiff- and
// heic-orientN stored turned, with the orientation recorded as each kind records it (PNG's eXIf
// chunk, WebP's EXIF chunk, TIFF's orientation tag, HEIF's rotation and mirror boxes). A GIF is an
// animation whose first frame is the picture in 240 colours (16 x 15 cells of it) and whose second
// frame is one colour. png-bomb, gif-bomb and heic-bomb are pictures of 16 x 16 pixels whose
// headers claim the size asked for.
const std::vector<std::string>& photoKinds();

// The file for a picture seen as width x height; empty for an unknown kind.
std::vector<uint8_t> makePhoto(const std::string& kind, int width, int height);
