// Walks the JPEG markers to the first frame header, never reading past the file's end.
#include "cardmaking/jpegcoding.h"

bool isPlainJpeg(std::span<const uint8_t> file) {
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
        return false;
    std::size_t at = 2;
    while (at + 1 < file.size()) {
        if (file[at] != 0xFF)
            return false;
        const uint8_t marker = file[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        at += 2;
        // Markers without a length: restart markers, TEM.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (marker == 0xD9 || marker == 0xDA) // the image ends or its data begins before any frame
            return false;
        if (at + 2 > file.size())
            return false;
        const std::size_t length = static_cast<std::size_t>(file[at]) << 8 | file[at + 1];
        if (length < 2 || length > file.size() - at)
            return false;
        // SOF0 .. SOF15, leaving out DHT (C4), JPG (C8) and DAC (CC), which share the range.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            const bool huffman = marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
            return huffman && length >= 3 && file[at + 2] == 8;
        }
        at += length;
    }
    return false;
}
