// The rows of a decoded photo as the card's RGB, made a few at a time and laid on the background, so
// that a large photo is shrunk as its rows come and never exists whole a second time.
#pragma once

#include "cardmaking/screenfit.h"
#include "picture/picturedecoder.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

class PhotoRows {
public:
    // A decoder's picture in any of Qt's formats, which must outlive this.
    PhotoRows(const QImage& image, uint32_t background);
    // Rows of 8-bit RGB or RGBA samples (straight or premultiplied alpha), which must outlive this.
    PhotoRows(const uint8_t* rows, std::size_t stride, int32_t width, int32_t height, bool rgba,
              bool premultiplied, uint32_t background);

    // The picture at size: whole, or shrunk by area averaging when size is smaller on both sides.
    DecodedPicture take(PictureSize size);
    // Some pixel was not opaque; known once take has run.
    bool transparent() const { return seenTransparent; }

private:
    const uint8_t* row(int32_t y);

    const QImage* image = nullptr;
    QImage chunk; // rows of image from chunkFirst, converted to 8-bit RGB or RGBA
    int32_t chunkFirst = 0;
    const uint8_t* rows = nullptr;
    std::size_t stride = 0;
    int32_t width = 0, height = 0;
    bool rgba = false;
    bool premultiplied = false;
    uint8_t background[3] = {};
    std::vector<uint8_t> laid; // one RGBA row laid on the background
    bool seenTransparent = false;
};
