// Byte-order writers and whole-file output shared by the generators.
#include "bytebuffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void ByteBuffer::le16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
}

void ByteBuffer::le32(uint32_t v) {
    le16(static_cast<uint16_t>(v));
    le16(static_cast<uint16_t>(v >> 16));
}

void ByteBuffer::be16(uint16_t v) {
    u8(static_cast<uint8_t>(v >> 8));
    u8(static_cast<uint8_t>(v));
}

void ByteBuffer::be32(uint32_t v) {
    be16(static_cast<uint16_t>(v >> 16));
    be16(static_cast<uint16_t>(v));
}

void ByteBuffer::tag(std::string_view text) {
    for (char c : text)
        u8(static_cast<uint8_t>(c));
}

void ByteBuffer::append(const uint8_t* data, size_t size) {
    bytes_.insert(bytes_.end(), data, data + size);
}

void ByteBuffer::patchLe32(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

void ByteBuffer::patchBe32(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes_.at(offset + i) = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int writeErrno = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        writeErrno = errno;
    }
    if (!ok)
        error = "cannot write " + path + ": " + std::strerror(writeErrno);
    return ok;
}
