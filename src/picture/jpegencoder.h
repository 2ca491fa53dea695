// Writing a JPEG file into memory with libjpeg: one place for the set-up that card making, the
// generators and the tests share, with each caller's own choices as plain settings.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct jpeg_compress_struct;

struct JpegSettings {
    int32_t width = 0;
    int32_t height = 0;
    // 1 grey, 3 RGB, 4 CMYK, as the rows hold them.
    int components = 3;
    int quality = 90;
    // Four components stored as YCCK, as Adobe's CMYK files often are; otherwise as given.
    bool ycck = false;
    // Every component at full resolution: no chroma subsampling.
    bool fullResolution = false;
    bool progressive = false;
    bool optimizeCoding = false;
    // Anything rarer (a colour space, arithmetic coding, a scan script), set after libjpeg's defaults.
    std::function<void(jpeg_compress_struct&)> adjust;
    // Markers written after the start of the frame, such as EXIF: (marker code, bytes).
    std::vector<std::pair<int, std::vector<uint8_t>>> markers;
};

// rowAt(y) gives row y's samples, width * components bytes, valid until the next call. Encoding a
// caller's own valid rows meets no error libjpeg reports, short of memory, where libjpeg exits.
std::vector<uint8_t> encodeJpeg(const JpegSettings& settings,
                                const std::function<const uint8_t*(int32_t y)>& rowAt);
