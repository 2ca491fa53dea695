// The reasons a picture is refused, in words.
#include "picture/picturefault.h"

#include <string>

namespace {

std::string withThousands(uint64_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), " ");
    return digits;
}

} // namespace

std::string describePictureVerdict(const PictureVerdict& v, const std::string& kind) {
    const std::string size = std::to_string(v.width) + " \u00D7 " + std::to_string(v.height);
    switch (v.fault) {
    case PictureFault::None:
        return kind + " picture of " + size + " pixels";
    case PictureFault::Unreadable:
        return "the " + kind + " file cannot be read";
    case PictureFault::FileTooLarge:
        return kind + " file larger than any picture the player reads";
    case PictureFault::Damaged:
        return "damaged " + kind + (v.detail.empty() ? std::string() : ": " + v.detail);
    case PictureFault::Truncated:
        return "truncated " + kind + ": the data ends before the picture does";
    case PictureFault::TooLarge:
        return kind + " of " + size + " pixels is larger than the player holds (" +
               withThousands(kMaxPicturePixels) + " pixels, " + std::to_string(kMaxPictureSide) +
               " on a side)";
    case PictureFault::UnsupportedColours:
        return kind + " in " + (v.detail.empty() ? std::string("an unknown colour layout") : v.detail) +
               ", which the player cannot show";
    case PictureFault::TooManyScans:
        return "progressive " + kind + " of more scans than the player decodes";
    }
    return "unknown " + kind + " fault";
}
