// Reads the trailer and the two payloads by counting back from the end of a card file.
#include "cardreader.h"

#include "payloadlimits.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

CardReader::~CardReader() {
    close();
}

bool CardReader::open(const std::string& path) {
    close();
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) {
        close();
        return false;
    }
    size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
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
    if (trailer.PictureSize > kMaxPicturePayload)
        return PayloadRead{false, true, {}};
    return readEndingAt(kCardTrailerSize, trailer.PictureSize);
}

PayloadRead CardReader::readTune(const CardTrailer& trailer) {
    if (trailer.MusicSize > kMaxTunePayload)
        return PayloadRead{false, true, {}};
    return readEndingAt(uint64_t{kCardTrailerSize} + trailer.PictureSize, trailer.MusicSize);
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

    const int fd = fileno(file);
    std::size_t done = 0;
    while (done < result.bytes.size()) {
        const ssize_t n = pread(fd, result.bytes.data() + done, result.bytes.size() - done,
                                static_cast<off_t>(start + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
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
