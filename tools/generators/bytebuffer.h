// A growing byte buffer with the little- and big-endian writers that file formats need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ByteBuffer {
public:
    void u8(uint8_t v) { bytes_.push_back(v); }
    void le16(uint16_t v);
    void le32(uint32_t v);
    void be16(uint16_t v);
    void be32(uint32_t v);
    // Four-character codes and other literal text, written without a terminator.
    void tag(std::string_view text);
    void append(const uint8_t* data, size_t size);
    void append(const std::vector<uint8_t>& data) { append(data.data(), data.size()); }

    // Patches a value written earlier, for sizes only known once the content follows.
    void patchLe32(size_t offset, uint32_t v);
    void patchBe32(size_t offset, uint32_t v);

    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Writes the whole buffer to path, replacing the file. On failure returns false and says why in error.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
