// JPEG decoding through libjpeg, hardened against damaged and hostile files.
#include "platform/picturedecoder.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <fcntl.h>
#include <jerror.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A greeting card's picture is far below these; anything larger is refused before a single
// row is allocated, so a forged header cannot make us reserve gigabytes.
constexpr JDIMENSION maxSide = 16384;
constexpr uint64_t maxPixels = 50ull * 1000 * 1000;
// libjpeg's own working memory (a progressive picture keeps all its coefficients).
constexpr long maxDecoderMemory = 384L * 1024 * 1024;
// Real encoders write about ten scans; thousands of tiny scans only make decoding crawl.
constexpr int maxScans = 100;
constexpr std::size_t maxFileSize = 256u * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr base{};
    std::jmp_buf jump{};
};

[[noreturn]] void failDecode(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(manager->jump, 1);
}

void emitMessage(j_common_ptr cinfo, int level) {
    // libjpeg pads a file that ends early with grey and only warns; for us that is a damaged picture.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        failDecode(cinfo);
    if (level < 0)
        cinfo->err->num_warnings++;
}

void outputMessage(j_common_ptr) {}

void watchProgress(j_common_ptr cinfo) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > maxScans)
        failDecode(cinfo);
}

// Everything that holds libjpeg state lives here, outside the function that calls setjmp, so
// no local of that frame changes between setjmp and longjmp.
struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    DecodedPicture picture;
    bool created = false;

    ~Decoder() {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }

    bool run(const uint8_t* data, std::size_t size) {
        cinfo.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = failDecode;
        errors.base.emit_message = emitMessage;
        errors.base.output_message = outputMessage;
        if (setjmp(errors.jump) != 0)
            return false;
        jpeg_create_decompress(&cinfo);
        created = true;
        cinfo.mem->max_memory_to_use = maxDecoderMemory;
        progress.progress_monitor = watchProgress;
        cinfo.progress = &progress;
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
        if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
            return false;
        if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > maxSide ||
            cinfo.image_height > maxSide ||
            static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > maxPixels)
            return false;
        cinfo.out_color_space = JCS_RGB;
        cinfo.scale_num = 1;
        cinfo.scale_denom = 1;
        jpeg_start_decompress(&cinfo);
        if (cinfo.output_components != 3)
            return false;
        const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 3;
        const std::size_t total = stride * cinfo.output_height;
        // Grow with the rows actually decoded: a file cut short must not cost the whole picture.
        picture.rgb.reserve(std::min(total, std::max<std::size_t>(size * 16, 1u << 20)));
        while (cinfo.output_scanline < cinfo.output_height) {
            const std::size_t offset = static_cast<std::size_t>(cinfo.output_scanline) * stride;
            picture.rgb.resize(offset + stride);
            JSAMPROW row = picture.rgb.data() + offset;
            if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
                return false;
        }
        jpeg_finish_decompress(&cinfo);
        picture.width = static_cast<int32_t>(cinfo.output_width);
        picture.height = static_cast<int32_t>(cinfo.output_height);
        return true;
    }
};

} // namespace

std::optional<DecodedPicture> decodeJpeg(const uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0 || size > maxFileSize)
        return std::nullopt;
    Decoder decoder;
    if (!decoder.run(data, size))
        return std::nullopt;
    return std::move(decoder.picture);
}

std::optional<DecodedPicture> decodeJpegFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > maxFileSize) {
        close(fd);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    // A file that shrank while being read is decoded as what was there, and then fails as cut short.
    return decodeJpeg(bytes.data(), got);
}
