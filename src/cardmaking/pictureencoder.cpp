// JPEG through libjpeg, BMP by hand.
#include "cardmaking/pictureencoder.h"

#include <cstdlib>
#include <jpeglib.h>

std::vector<uint8_t> encodeCardJpeg(const DecodedPicture& picture) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // Encoding our own valid buffer meets no error libjpeg could report, short of memory.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kCardJpegQuality, TRUE);
    for (int i = 0; i < 3; ++i)
        cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(picture.rgb.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

std::vector<uint8_t> encodeCardBmp(const DecodedPicture& picture) {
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
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(picture.width));
    put32(22, static_cast<uint32_t>(picture.height));
    b[26] = 1;
    b[28] = 24;
    put32(34, static_cast<uint32_t>(size - 54));
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3;
        uint8_t* out = b.data() + 54 + static_cast<std::size_t>(picture.height - 1 - y) * stride;
        for (int32_t x = 0; x < picture.width; ++x, in += 3, out += 3)
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
    }
    return b;
}
