// Deflates the entry with zlib and patches the local header's sizes once they are known, so the
// archive needs no data descriptor and every reader takes it.
#include "cardmaking/zipentry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// Streams one file into a single-entry zip archive on a file descriptor. The begin call puts down
// a local header with zeroed sizes, write may then be called repeatedly to checksum and compress
// bytes, and finish flushes the compressor, fills in that header and appends the directory.
// Appended bytes go through put, whose running count later gives the directory's offset. The calls
// must come in that order, because the zlib stream, the CRC and the size counts carry over between
// them. After an error the file holds only a partial archive.
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndRecord = 0x06054b50;
// The high byte tells readers to take the upper half of the external attributes as a Unix mode;
// the value is 0x0314.
constexpr uint16_t kMadeOnUnix = 3 << 8 | 20; // Unix, zip 2.0
constexpr uint16_t kNeeded = 20;              // deflate
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kUtf8Name = 1 << 11;
// An entry past 4 GiB would need zip64; a card never comes near it.
constexpr uint64_t kLargest = 0xFFFFFFFFu;

void le16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, so 0x04034b50 comes out as the bytes 50 4b 03 04 on a machine of either byte
// order.
void le32(std::vector<uint8_t>& out, uint32_t v) {
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

// Zip readers take a name as UTF-8 only when its flag says so; without it, as the DOS code page.
// A name that is not UTF-8 keeps its bytes unflagged, which unzip restores as they were and every
// reader can open; flagged, strict readers refuse the archive or skip the entry.
bool validUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        uint32_t code = 0;
        // C0 and C1 are left out because they could only start overlong forms of ASCII. For C3 A9,
        // the lead leaves code 3 and one byte to follow; the loop below makes it 3 << 6 | 0x29,
        // which is 0xE9.
        if (lead < 0x80)
            more = 0, code = lead;
        else if (lead >= 0xC2 && lead <= 0xDF)
            more = 1, code = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            more = 2, code = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            more = 3, code = lead & 0x07;
        else
            return false;
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        // The subtraction cannot wrap, since i is below the size here.
        if (more > text.size() - i - 1)
            return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, surrogates and what lies beyond Unicode are not UTF-8.
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// Used for both the local header and the directory, so the two records agree on how the name is
// encoded. Pure ASCII reads the same either way and needs no flag.
uint16_t nameFlags(const std::string& name) {
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && validUtf8(name) ? kUtf8Name : 0;
}

std::string failure(const char* what) {
    return std::string("cannot write the zip archive: ") + what;
}

} // namespace

// The value-initialised z_stream has null allocator hooks, which makes zlib use its own;
// deflateInit2 reads them, so they must be set before it runs.
struct ZipEntryWriter::Stream {
    z_stream z{};
};

// Also covers an entry abandoned halfway. The descriptor is left open for the caller.
ZipEntryWriter::~ZipEntryWriter() {
    if (stream != nullptr) {
        deflateEnd(&stream->z);
        delete stream;
    }
}

std::optional<std::string> ZipEntryWriter::put(const uint8_t* data, std::size_t size) {
    while (size > 0) {
        // A write may take only part of the data, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failure(std::strerror(errno));
        data += n;
        size -= static_cast<std::size_t>(n);
        written += static_cast<uint64_t>(n);
    }
    return std::nullopt;
}

std::optional<std::string> ZipEntryWriter::begin(int out, const std::string& entryName, uint32_t permissions,
                                                 std::time_t modified) {
    fd = out;
    name = entryName;
    // Keeps the permission, set-id and sticky bits and drops the file type, which finish adds
    // itself.
    mode = permissions & 07777;
    std::tm local{};
    localtime_r(&modified, &local);
    if (local.tm_year < 80) // DOS dates start in 1980
        local = std::tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
    // Seconds are stored halved to fit five bits: 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 28079.
    dosTime = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    // Years count from 1980 and months from 1, so 15 March 2024 gives 44 << 9 | 3 << 5 | 15 =
    // 22639.
    dosDate = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    crc = static_cast<uint32_t>(crc32(0, nullptr, 0));

    stream = new Stream;
    // Negative window bits ask for raw deflate without zlib's own header and checksum, which is
    // what a zip entry holds.
    if (deflateInit2(&stream->z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return failure("the compressor cannot start");

    std::vector<uint8_t> header;
    le32(header, kLocalHeader);
    le16(header, kNeeded);
    le16(header, nameFlags(name));
    le16(header, kDeflated);
    le16(header, dosTime);
    le16(header, dosDate);
    le32(header, 0); // CRC and sizes, patched by finish
    le32(header, 0);
    le32(header, 0);
    le16(header, static_cast<uint32_t>(name.size()));
    le16(header, 0);
    header.insert(header.end(), name.begin(), name.end());
    return put(header.data(), header.size());
}

std::optional<std::string> ZipEntryWriter::deflateSome(const uint8_t* data, std::size_t size, bool last) {
    uint8_t buffer[65536];
    z_stream& z = stream->z;
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    // A full buffer may mean more output is waiting, so deflate is called again until it leaves
    // room. The last call must also reach Z_STREAM_END, or the stream would lack its end.
    // Z_BUF_ERROR is harmless here: it only says there was nothing left to do.
    do {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR)
            return failure("the compressor failed");
        const std::size_t produced = sizeof buffer - z.avail_out;
        packedSize += produced;
        if (auto error = put(buffer, produced))
            return error;
    } while (z.avail_out == 0 || (last && result != Z_STREAM_END));
    return std::nullopt;
}

std::optional<std::string> ZipEntryWriter::write(const uint8_t* data, std::size_t size) {
    // zlib counts in 32 bits; a large buffer goes in pieces.
    while (size > 0) {
        const std::size_t piece = std::min<std::size_t>(size, 1 << 30);
        crc = static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(piece)));
        plainSize += piece;
        if (plainSize > kLargest)
            return failure("the card is too large for a zip archive");
        if (auto error = deflateSome(data, piece, false))
            return error;
        data += piece;
        size -= piece;
    }
    return std::nullopt;
}

std::optional<std::string> ZipEntryWriter::finish() {
    if (auto error = deflateSome(nullptr, 0, true))
        return error;
    // Checked apart from the plain size, because data that does not compress grows slightly.
    if (packedSize > kLargest)
        return failure("the card is too large for a zip archive");
    std::vector<uint8_t> sizes;
    le32(sizes, crc);
    le32(sizes, static_cast<uint32_t>(packedSize));
    le32(sizes, static_cast<uint32_t>(plainSize));
    // The CRC sits at offset 14, after a 4-byte signature and five 2-byte fields. Unlike put,
    // pwrite leaves the file position at the end, where the directory goes next, and adds nothing
    // to written.
    if (::pwrite(fd, sizes.data(), sizes.size(), 14) != static_cast<ssize_t>(sizes.size()))
        return failure(std::strerror(errno));

    const uint64_t directoryAt = written;
    std::vector<uint8_t> directory;
    le32(directory, kCentralHeader);
    le16(directory, kMadeOnUnix);
    le16(directory, kNeeded);
    le16(directory, nameFlags(name));
    le16(directory, kDeflated);
    le16(directory, dosTime);
    le16(directory, dosDate);
    directory.insert(directory.end(), sizes.begin(), sizes.end());
    le16(directory, static_cast<uint32_t>(name.size()));
    le16(directory, 0); // extra field
    le16(directory, 0); // comment
    le16(directory, 0); // disk
    le16(directory, 0); // internal attributes
    // The mode goes in the upper 16 bits: 0755 becomes 0100755 with the file type, stored as
    // 0x81ED0000.
    le32(directory, (S_IFREG | mode) << 16);
    le32(directory, 0); // the local header's offset
    directory.insert(directory.end(), name.begin(), name.end());
    // Measured before the end record joins the same buffer, as that record is not part of the
    // directory's size.
    const uint64_t directorySize = directory.size();
    le32(directory, kEndRecord);
    le16(directory, 0);
    le16(directory, 0);
    le16(directory, 1);
    le16(directory, 1);
    le32(directory, static_cast<uint32_t>(directorySize));
    le32(directory, static_cast<uint32_t>(directoryAt));
    le16(directory, 0);
    return put(directory.data(), directory.size());
}
