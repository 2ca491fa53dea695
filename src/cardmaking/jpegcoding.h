// How a JPEG file is coded, told from its frame header: what every decoder reads (Huffman-coded
// baseline or progressive, 8 bits a sample), or a process some decoders lack (arithmetic coding,
// lossless, hierarchical, 12 bits), which browsers' decoders do not open.
#pragma once

#include <cstdint>
#include <span>

// True when the file's first frame header is baseline, extended or progressive Huffman coding of
// 8-bit samples. False for any other process, and for a file whose markers end before one.
bool isPlainJpeg(std::span<const uint8_t> file);
