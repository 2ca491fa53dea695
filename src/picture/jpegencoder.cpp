// The shared libjpeg compression set-up.
#include "picture/jpegencoder.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

std::vector<uint8_t> encodeJpeg(const JpegSettings& settings,
                                const std::function<const uint8_t*(int32_t y)>& rowAt) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(settings.width);
    cinfo.image_height = static_cast<JDIMENSION>(settings.height);
    cinfo.input_components = settings.components;
    cinfo.in_color_space = settings.components == 4   ? JCS_CMYK
                           : settings.components == 3 ? JCS_RGB
                                                      : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, settings.quality, TRUE);
    // Before the sampling factors: choosing a colour space sets them afresh.
    if (settings.ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (settings.fullResolution) {
        for (int i = 0; i < cinfo.num_components; ++i)
            cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    }
    if (settings.progressive)
        jpeg_simple_progression(&cinfo);
    if (settings.optimizeCoding)
        cinfo.optimize_coding = TRUE;
    if (settings.adjust)
        settings.adjust(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    for (const auto& [code, bytes] : settings.markers)
        jpeg_write_marker(&cinfo, code, bytes.data(), static_cast<unsigned>(bytes.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rowAt(static_cast<int32_t>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}
