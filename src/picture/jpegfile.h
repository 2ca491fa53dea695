// A JPEG file read whole and decoded, as the Linux player reads its unpacked picture.
#pragma once

#include "picture/picturedecoder.h"

#include <optional>
#include <string>

// nullopt when the file cannot be read, is not a regular file, is larger than kMaxJpegFileSize or
// does not decode.
std::optional<DecodedPicture> decodeJpegFile(const std::string& path,
                                             PixelLayout layout = PixelLayout::Rgb24);
