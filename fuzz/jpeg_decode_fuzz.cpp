// Feeds any bytes to the JPEG decoder; a picture that comes out must be exactly as large as it says.
#include "picture/picturedecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto picture = decodeJpeg(data, size);
    if (!picture)
        return 0;
    if (picture->width <= 0 || picture->height <= 0 ||
        picture->rgb.size() !=
            static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) * 3)
        __builtin_trap();
    return 0;
}
