// Reads the trailer and the two payloads by counting back from the end of a card file.
#include "cardreader.h"

#include "payloadlimits.h"

#include <algorithm>
#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
// Paths are UTF-8 everywhere in the program; Windows takes them as UTF-16.
std::wstring widePath(const std::string& path) {
    if (path.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                           static_cast<int>(path.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                        wide.data(), length);
    return wide;
}

std::FILE* openForReading(const std::string& path) {
    const std::wstring wide = widePath(path);
    return wide.empty() ? nullptr : _wfopen(wide.c_str(), L"rb");
}

bool sizeOf(std::FILE* file, uint64_t& size) {
    const __int64 length = _filelengthi64(_fileno(file));
    if (length < 0)
        return false;
    size = static_cast<uint64_t>(length);
    return true;
}

// Reads at an offset without moving a shared file position: count bytes read, 0 at the end, -1 on error.
long long readAt(std::FILE* file, uint8_t* to, std::size_t count, uint64_t offset) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    if (!ReadFile(handle, to, chunk, &done, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return done;
}
#else
std::FILE* openForReading(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

bool sizeOf(std::FILE* file, uint64_t& size) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0)
        return false;
    size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return true;
}

long long readAt(std::FILE* file, uint8_t* to, std::size_t count, uint64_t offset) {
    for (;;) {
        const ssize_t n = pread(fileno(file), to, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}
#endif

} // namespace

CardReader::~CardReader() {
    close();
}

bool CardReader::open(const std::string& path) {
    close();
    file = openForReading(path);
    if (file == nullptr)
        return false;
    uint64_t length = 0;
    if (!sizeOf(file, length)) {
        close();
        return false;
    }
    size = length;
    return true;
}

void CardReader::close() {
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
    size = 0;
}

std::optional<CardTrailer> CardReader::readTrailer() {
    PayloadRead read = readEndingAt(0, kCardTrailerSize);
    if (read.ioError)
        return std::nullopt;
    // A file shorter than the trailer: the missing leading bytes read as zero.
    std::array<uint8_t, kCardTrailerSize> bytes{};
    std::copy(read.bytes.begin(), read.bytes.end(), bytes.end() - read.bytes.size());
    return decodeTrailer(bytes);
}

PayloadRead CardReader::readPicture(const CardTrailer& trailer) {
    return readPayload(kCardTrailerSize, trailer.PictureSize, kMaxPicturePayload);
}

PayloadRead CardReader::readTune(const CardTrailer& trailer) {
    return readPayload(uint64_t{kCardTrailerSize} + trailer.PictureSize, trailer.MusicSize, kMaxTunePayload);
}

PayloadRead CardReader::readPayload(uint64_t distanceFromEnd, uint64_t declared, uint64_t bound) {
    const uint64_t held = distanceFromEnd < size ? size - distanceFromEnd : 0;
    if (std::min(declared, held) > bound)
        return PayloadRead{false, true, false, {}};
    PayloadRead read = readEndingAt(distanceFromEnd, declared);
    // Cut short where the file starts, or where it ended while being read.
    read.cutShort = !read.ioError && read.bytes.size() < declared;
    return read;
}

PayloadRead CardReader::readEndingAt(uint64_t distanceFromEnd, uint64_t length) {
    PayloadRead result;
    if (file == nullptr) {
        result.ioError = true;
        return result;
    }
    // Positions in 64 bits and clipped to the file, so the buffer never exceeds what the file holds.
    if (length == 0 || distanceFromEnd >= size)
        return result;
    const uint64_t end = size - distanceFromEnd;
    const uint64_t start = end > length ? end - length : 0;
    result.bytes.resize(end - start);

    std::size_t done = 0;
    while (done < result.bytes.size()) {
        const long long n =
            readAt(file, result.bytes.data() + done, result.bytes.size() - done, start + done);
        if (n < 0) {
            result.ioError = true;
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break; // the file shrank since it was opened: keep what was there
        done += static_cast<std::size_t>(n);
    }
    result.bytes.resize(done);
    return result;
}
