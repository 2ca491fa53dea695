// JPEG decoding through libjpeg, hardened against damaged and hostile files.
#include "picture/picturedecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg's own working memory (a progressive picture keeps all its coefficients: at most 8 bytes a
// pixel for four components at kMaxPicturePixels).
constexpr long maxDecoderMemory = 384L * 1024 * 1024;
// Real encoders write about ten scans; thousands of tiny scans only make decoding crawl.
constexpr int maxScans = 100;

struct ErrorManager {
    jpeg_error_mgr base{};
    std::jmp_buf jump{};
    PictureFault fault = PictureFault::Damaged;
};

[[noreturn]] void failDecode(j_common_ptr cinfo, PictureFault fault) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    manager->fault = fault;
    std::longjmp(manager->jump, 1);
}

[[noreturn]] void errorExit(j_common_ptr cinfo) {
    failDecode(cinfo, PictureFault::Damaged);
}

void emitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return;
    // libjpeg pads a picture whose data ends early with grey and only warns, by one of two codes:
    // the file itself ends (JWRN_JPEG_EOF), or a marker, typically the end-of-picture marker of a
    // file cut short and closed again, turns up inside the entropy-coded data (JWRN_HIT_MARKER).
    // Either way the card's picture is damaged.
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)
        failDecode(cinfo, PictureFault::Truncated);
    cinfo->err->num_warnings++;
}

void outputMessage(j_common_ptr) {}

void watchProgress(j_common_ptr cinfo) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > maxScans)
        failDecode(cinfo, PictureFault::TooManyScans);
}

uint8_t mul255(unsigned a, unsigned b) {
    return static_cast<uint8_t>((a * b + 127) / 255);
}

// Where red, green and blue go in a pixel of the layout, and the fourth byte of a 32-bit one.
struct ByteOrder {
    int red, green, blue, spare;
    int size;
};

ByteOrder byteOrderOf(PixelLayout layout) {
    if (layout == PixelLayout::Rgb24)
        return {0, 1, 2, -1, 3};
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return {2, 1, 0, 3, 4};
#else
    return {1, 2, 3, 0, 4};
#endif
}

// libjpeg's own colour space for the layout, so that it writes the final pixels itself.
J_COLOR_SPACE colourSpaceOf(PixelLayout layout) {
    if (layout == PixelLayout::Rgb24)
        return JCS_RGB;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return JCS_EXT_BGRX;
#else
    return JCS_EXT_XRGB;
#endif
}

// Four-component rows into the layout's pixels. Adobe's encoders store CMYK inverted (0 is full
// ink) and say so with their APP14 marker; without the marker the values are plain ink amounts.
void cmykToPixels(const uint8_t* cmyk, uint8_t* out, JDIMENSION width, bool inverted, ByteOrder order) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, out += order.size) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        const auto ink = [&](int c) { return mul255(inverted ? cmyk[c] : 255u - cmyk[c], k); };
        out[order.red] = ink(0);
        out[order.green] = ink(1);
        out[order.blue] = ink(2);
        if (order.spare >= 0)
            out[order.spare] = 0xFF;
    }
}

const char* colourLayoutName(J_COLOR_SPACE space, int components) {
    switch (space) {
    case JCS_GRAYSCALE:
        return "grey";
    case JCS_RGB:
        return "RGB";
    case JCS_YCbCr:
        return "YCbCr";
    case JCS_CMYK:
        return "CMYK";
    case JCS_YCCK:
        return "YCCK";
    default:
        return components == 2 ? "a two-component colour layout" : "an unknown colour layout";
    }
}

// Everything that holds libjpeg state lives here, outside the function that calls setjmp, so
// no local of that frame changes between setjmp and longjmp.
struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    DecodedPicture picture;
    PictureVerdict verdict;
    std::vector<uint8_t> fourComponentRow;
    bool created = false;

    ~Decoder() {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }

    bool refuse(PictureFault fault, std::string detail = {}) {
        verdict.fault = fault;
        verdict.detail = std::move(detail);
        return false;
    }

    // shrink 0: read the header only.
    bool run(const uint8_t* data, std::size_t size, int shrink, PixelLayout layout) {
        cinfo.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = errorExit;
        errors.base.emit_message = emitMessage;
        errors.base.output_message = outputMessage;
        if (setjmp(errors.jump) != 0) {
            if (errors.fault != PictureFault::Damaged)
                return refuse(errors.fault);
            char text[JMSG_LENGTH_MAX] = {};
            (*cinfo.err->format_message)(reinterpret_cast<j_common_ptr>(&cinfo), text);
            return refuse(PictureFault::Damaged, text);
        }
        jpeg_create_decompress(&cinfo);
        created = true;
        cinfo.mem->max_memory_to_use = maxDecoderMemory;
        progress.progress_monitor = watchProgress;
        cinfo.progress = &progress;
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
        if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
            return refuse(PictureFault::Damaged, "no picture in it");
        verdict.width = static_cast<int32_t>(std::min<JDIMENSION>(cinfo.image_width, INT32_MAX));
        verdict.height = static_cast<int32_t>(std::min<JDIMENSION>(cinfo.image_height, INT32_MAX));
        if (cinfo.image_width == 0 || cinfo.image_height == 0)
            return refuse(PictureFault::Damaged, "a picture of no pixels");
        if (shrink == 0)
            return true;
        cinfo.scale_num = 1;
        cinfo.scale_denom = static_cast<unsigned>(shrink);
        jpeg_calc_output_dimensions(&cinfo);
        if (cinfo.output_width > static_cast<JDIMENSION>(kMaxPictureSide) ||
            cinfo.output_height > static_cast<JDIMENSION>(kMaxPictureSide) ||
            static_cast<uint64_t>(cinfo.output_width) * cinfo.output_height > kMaxPicturePixels)
            return refuse(PictureFault::TooLarge);
        const bool fourComponents = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
        if (fourComponents && cinfo.num_components == 4) {
            // libjpeg turns YCCK into CMYK; the step to RGB is ours.
            cinfo.out_color_space = JCS_CMYK;
        } else if ((cinfo.jpeg_color_space == JCS_GRAYSCALE && cinfo.num_components == 1) ||
                   ((cinfo.jpeg_color_space == JCS_RGB || cinfo.jpeg_color_space == JCS_YCbCr) &&
                    cinfo.num_components == 3)) {
            cinfo.out_color_space = colourSpaceOf(layout);
        } else {
            return refuse(PictureFault::UnsupportedColours,
                          colourLayoutName(cinfo.jpeg_color_space, cinfo.num_components));
        }
        jpeg_start_decompress(&cinfo);
        const ByteOrder order = byteOrderOf(layout);
        const int expectedComponents = fourComponents ? 4 : order.size;
        if (cinfo.output_components != expectedComponents)
            return refuse(PictureFault::UnsupportedColours,
                          colourLayoutName(cinfo.jpeg_color_space, cinfo.num_components));
        const bool inverted = fourComponents && cinfo.saw_Adobe_marker;
        if (fourComponents)
            fourComponentRow.resize(static_cast<std::size_t>(cinfo.output_width) * 4);
        const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * order.size;
        const std::size_t total = stride * cinfo.output_height;
        // The whole picture's room at once, within the bound checked above: a block this large is
        // mapped by the allocator and becomes memory only page by page as rows are decoded into it,
        // so a file cut short costs just its rows, and a well-compressed picture is never copied
        // over into a larger block as it grows (each copy was a second round of fresh pages).
        picture.rgb.reserve(total);
        while (cinfo.output_scanline < cinfo.output_height) {
            const std::size_t offset = static_cast<std::size_t>(cinfo.output_scanline) * stride;
            picture.rgb.resize(offset + stride);
            JSAMPROW row = fourComponents ? fourComponentRow.data() : picture.rgb.data() + offset;
            if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
                return refuse(PictureFault::Truncated);
            if (fourComponents)
                cmykToPixels(fourComponentRow.data(), picture.rgb.data() + offset, cinfo.output_width, inverted,
                             order);
        }
        jpeg_finish_decompress(&cinfo);
        picture.width = static_cast<int32_t>(cinfo.output_width);
        picture.height = static_cast<int32_t>(cinfo.output_height);
        picture.bytesPerPixel = order.size;
        return true;
    }
};

} // namespace

namespace {

JpegDecoding decodeWith(const uint8_t* data, std::size_t size, int shrink, PixelLayout layout) {
    JpegDecoding result;
    if (data == nullptr || size == 0) {
        result.verdict.fault = PictureFault::Damaged;
        result.verdict.detail = "an empty file";
        return result;
    }
    if (size > kMaxJpegFileSize) {
        result.verdict.fault = PictureFault::FileTooLarge;
        return result;
    }
    Decoder decoder;
    const bool ok = decoder.run(data, size, shrink, layout);
    result.verdict = std::move(decoder.verdict);
    if (ok && shrink != 0)
        result.picture = std::move(decoder.picture);
    return result;
}

} // namespace

JpegDecoding decodeJpegChecked(const uint8_t* data, std::size_t size, int shrink, PixelLayout layout) {
    return decodeWith(data, size, shrink == 2 || shrink == 4 || shrink == 8 ? shrink : 1, layout);
}

PictureVerdict readJpegHeader(const uint8_t* data, std::size_t size) {
    return decodeWith(data, size, 0, PixelLayout::Rgb24).verdict;
}

std::optional<DecodedPicture> decodeJpeg(const uint8_t* data, std::size_t size) {
    return decodeJpegChecked(data, size).picture;
}
