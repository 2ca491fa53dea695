// JPEG through libjpeg, BMP by hand.
#include "cardmaking/pictureencoder.h"

#include "picture/jpegencoder.h"

// Turns tightly packed RGB rows, width * 3 bytes each with the top row first, into a complete file
// in memory. The JPEG path hands the encoder a callback that points at each row in place, while
// the BMP path lays out headers, row padding and byte order itself.
std::vector<uint8_t> encodeCardJpeg(const DecodedPicture& picture) {
    JpegSettings settings;
    settings.width = picture.width;
    settings.height = picture.height;
    settings.quality = kCardJpegQuality;
    settings.fullResolution = true;
    settings.optimizeCoding = true;
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    return encodeJpeg(settings, [&](int32_t y) { return picture.rgb.data() + static_cast<std::size_t>(y) * stride; });
}

std::vector<uint8_t> encodeCardBmp(const DecodedPicture& picture) {
    // BMP rows are padded to a multiple of 4 bytes: width 5 has 15 bytes of samples and a stride
    // of 16.
    const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) / 4 * 4;
    const std::size_t size = 54 + stride * static_cast<std::size_t>(picture.height);
    std::vector<uint8_t> b(size, 0);
    const auto put32 = [&b](std::size_t at, uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(size));
    // The pixels start after a 14-byte file header and a 40-byte info header; header fields not
    // written stay zero from the vector.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(picture.width));
    put32(22, static_cast<uint32_t>(picture.height));
    b[26] = 1;
    b[28] = 24;
    put32(34, static_cast<uint32_t>(size - 54));
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3;
        // The top row goes last, as the positive height above declares.
        uint8_t* out = b.data() + 54 + static_cast<std::size_t>(picture.height - 1 - y) * stride;
        for (int32_t x = 0; x < picture.width; ++x, in += 3, out += 3)
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
    }
    return b;
}
