// A small inflater: stored, fixed and dynamic Huffman blocks, decoded one bit at a time with
// canonical code counts, as zlib's own reference decoder (puff) does; speed is no concern for a
// notice of a hundred kilobytes read once.
#include "gunzip.h"

#include <array>
#include <cstdint>

namespace {

struct Damaged {};

class Bits {
public:
    explicit Bits(std::string_view in) : in(in) {}

    unsigned Take(int count) {
        unsigned value = 0;
        for (int i = 0; i < count; ++i) {
            if (at >= in.size())
                throw Damaged{};
            value |= ((static_cast<unsigned char>(in[at]) >> bit) & 1u) << i;
            if (++bit == 8) {
                bit = 0;
                ++at;
            }
        }
        return value;
    }

    // The next whole byte, for a stored block.
    std::size_t Align() {
        if (bit != 0) {
            bit = 0;
            ++at;
        }
        return at;
    }
    void Skip(std::size_t bytes) { at += bytes; }
    std::string_view Input() const { return in; }

private:
    std::string_view in;
    std::size_t at = 0;
    int bit = 0;
};

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Code {
    std::array<uint16_t, 16> counts{};
    std::array<uint16_t, 320> symbols{};
};

Code Build(const uint8_t* lengths, int n) {
    Code code;
    for (int s = 0; s < n; ++s)
        ++code.counts[lengths[s]];
    int left = 1;
    for (int length = 1; length < 16; ++length) {
        left = left * 2 - code.counts[length];
        if (left < 0)
            throw Damaged{}; // more codes than the lengths allow
    }
    std::array<uint16_t, 16> offsets{};
    for (int length = 1; length < 15; ++length)
        offsets[length + 1] = static_cast<uint16_t>(offsets[length] + code.counts[length]);
    for (int s = 0; s < n; ++s)
        if (lengths[s] != 0)
            code.symbols[offsets[lengths[s]]++] = static_cast<uint16_t>(s);
    code.counts[0] = 0;
    return code;
}

int Decode(Bits& bits, const Code& code) {
    int value = 0, first = 0, index = 0;
    for (int length = 1; length < 16; ++length) {
        value |= static_cast<int>(bits.Take(1));
        const int count = code.counts[length];
        if (value - first < count)
            return code.symbols[index + value - first];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    throw Damaged{};
}

constexpr uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                      33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void Codes(Bits& bits, std::string& out, std::size_t limit, const Code& literals, const Code& distances) {
    for (;;) {
        const int symbol = Decode(bits, literals);
        if (symbol < 256) {
            if (out.size() >= limit)
                throw Damaged{};
            out.push_back(static_cast<char>(symbol));
        } else if (symbol == 256) {
            return;
        } else {
            const int l = symbol - 257;
            if (l >= 29)
                throw Damaged{};
            const std::size_t length = kLengthBase[l] + bits.Take(kLengthExtra[l]);
            const int d = Decode(bits, distances);
            if (d >= 30)
                throw Damaged{};
            const std::size_t distance = kDistanceBase[d] + bits.Take(kDistanceExtra[d]);
            if (distance > out.size() || out.size() + length > limit)
                throw Damaged{};
            for (std::size_t i = 0; i < length; ++i)
                out.push_back(out[out.size() - distance]);
        }
    }
}

void Fixed(Bits& bits, std::string& out, std::size_t limit) {
    static const std::pair<Code, Code> codes = [] {
        uint8_t lengths[288];
        for (int s = 0; s < 288; ++s)
            lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        uint8_t distances[30];
        for (uint8_t& length : distances)
            length = 5;
        return std::pair{Build(lengths, 288), Build(distances, 30)};
    }();
    Codes(bits, out, limit, codes.first, codes.second);
}

void Dynamic(Bits& bits, std::string& out, std::size_t limit) {
    const int literalCount = static_cast<int>(bits.Take(5)) + 257;
    const int distanceCount = static_cast<int>(bits.Take(5)) + 1;
    const int lengthCount = static_cast<int>(bits.Take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30)
        throw Damaged{};
    static constexpr uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t lengths[320] = {};
    for (int i = 0; i < lengthCount; ++i)
        lengths[order[i]] = static_cast<uint8_t>(bits.Take(3));
    const Code lengthCode = Build(lengths, 19);
    int index = 0;
    while (index < literalCount + distanceCount) {
        int symbol = Decode(bits, lengthCode);
        if (symbol < 16) {
            lengths[index++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t repeated = 0;
        int times = 0;
        if (symbol == 16) {
            if (index == 0)
                throw Damaged{};
            repeated = lengths[index - 1];
            times = 3 + static_cast<int>(bits.Take(2));
        } else if (symbol == 17) {
            times = 3 + static_cast<int>(bits.Take(3));
        } else {
            times = 11 + static_cast<int>(bits.Take(7));
        }
        if (index + times > literalCount + distanceCount)
            throw Damaged{};
        while (times-- > 0)
            lengths[index++] = repeated;
    }
    if (lengths[256] == 0)
        throw Damaged{}; // no end of block
    Codes(bits, out, limit, Build(lengths, literalCount), Build(lengths + literalCount, distanceCount));
}

uint32_t Crc32(std::string_view data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

uint32_t Le32(std::string_view bytes, std::size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace

std::optional<std::string> Gunzip(std::string_view gz, std::size_t limit) {
    // The header: magic, deflate, flags, time, extra flags, system; then what the flags announce.
    if (gz.size() < 18 || gz[0] != '\x1f' || gz[1] != '\x8b' || gz[2] != 8)
        return std::nullopt;
    const unsigned flags = static_cast<unsigned char>(gz[3]);
    std::size_t at = 10;
    if (flags & 4) {
        if (at + 2 > gz.size())
            return std::nullopt;
        at += 2 + (static_cast<unsigned char>(gz[at]) | static_cast<unsigned char>(gz[at + 1]) << 8);
    }
    for (const unsigned text : {8u, 16u}) // the name, the comment: each up to its zero
        if (flags & text) {
            const std::size_t end = at < gz.size() ? gz.find('\0', at) : std::string_view::npos;
            if (end == std::string_view::npos)
                return std::nullopt;
            at = end + 1;
        }
    if (flags & 2)
        at += 2;
    if (at + 8 > gz.size())
        return std::nullopt;
    std::string out;
    try {
        Bits bits(gz.substr(at, gz.size() - 8 - at));
        for (bool last = false; !last;) {
            last = bits.Take(1) == 1;
            switch (bits.Take(2)) {
            case 0: {
                const std::size_t start = bits.Align();
                const std::string_view in = bits.Input();
                if (start + 4 > in.size())
                    return std::nullopt;
                const unsigned length =
                    static_cast<unsigned char>(in[start]) | static_cast<unsigned char>(in[start + 1]) << 8;
                const unsigned check = static_cast<unsigned char>(in[start + 2]) |
                                       static_cast<unsigned char>(in[start + 3]) << 8;
                if ((length ^ 0xFFFFu) != check || start + 4 + length > in.size() ||
                    out.size() + length > limit)
                    return std::nullopt;
                out.append(in.substr(start + 4, length));
                bits.Skip(4 + length);
                break;
            }
            case 1:
                Fixed(bits, out, limit);
                break;
            case 2:
                Dynamic(bits, out, limit);
                break;
            default:
                return std::nullopt;
            }
        }
    } catch (const Damaged&) {
        return std::nullopt;
    }
    const std::size_t trailer = gz.size() - 8;
    if (Le32(gz, trailer) != Crc32(out) || Le32(gz, trailer + 4) != static_cast<uint32_t>(out.size()))
        return std::nullopt;
    return out;
}
