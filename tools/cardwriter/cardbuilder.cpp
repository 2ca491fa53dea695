// Builds a card file from the writer's options.
#include "cardbuilder.h"

#include "card/cardtrailer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string describe(const std::string& what, const std::string& path, int err) {
    return "cannot read the " + what + " '" + path + "': " + std::strerror(err);
}

// Closes the descriptor however the function that opened it leaves.
struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int d) : fd(d) {}
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
};

// Reads a whole input, refusing it as soon as it reaches limit bytes, so nothing larger is held.
std::optional<std::string> readInput(const std::string& what, const std::string& path, uint64_t limit,
                                     std::vector<uint8_t>& bytes) {
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0)
        return describe(what, path, errno);
    struct stat st {};
    if (fstat(in.fd, &st) != 0)
        return describe(what, path, errno);
    if (S_ISDIR(st.st_mode))
        return describe(what, path, EISDIR);
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) >= limit)
        return "the " + what + " '" + path +
               "' is too large: a card's tune and picture together stay below 2 GiB";
    bytes.clear();
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return describe(what, path, errno);
        if (n == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(n) >= limit)
            return "the " + what + " '" + path +
                   "' is too large: a card's tune and picture together stay below 2 GiB";
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return std::nullopt;
}

bool writeAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Copies the player into out; a reason on failure.
std::optional<std::string> copyPlayer(const std::string& path, int out, const std::string& outPath) {
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0)
        return describe("player", path, errno);
    struct stat st {};
    if (fstat(in.fd, &st) != 0)
        return describe("player", path, errno);
    if (S_ISDIR(st.st_mode))
        return describe("player", path, EISDIR);
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return describe("player", path, errno);
        if (n == 0)
            return std::nullopt;
        if (!writeAll(out, buffer, static_cast<std::size_t>(n)))
            return "cannot write '" + outPath + "': " + std::strerror(errno);
    }
}

std::optional<std::string> writeCard(int out, const std::string& tempPath, const std::string& playerPath,
                                     const std::vector<uint8_t>& tune, const std::vector<uint8_t>& picture,
                                     const std::array<uint8_t, kCardTrailerSize>& trailer) {
    if (auto error = copyPlayer(playerPath, out, tempPath))
        return error;
    if (!writeAll(out, tune.data(), tune.size()) || !writeAll(out, picture.data(), picture.size()) ||
        !writeAll(out, trailer.data(), trailer.size()) || fchmod(out, 0755) != 0 || fsync(out) != 0)
        return "cannot write '" + tempPath + "': " + std::strerror(errno);
    return std::nullopt;
}

} // namespace

PictureKind pictureKindOf(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return PictureKind::Jpeg;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return PictureKind::Bmp;
    return PictureKind::Unknown;
}

std::string defaultPlayerPath(bool sharedRuntime) {
    const char* name = sharedRuntime ? "tilvaro" : "tilvaro-portable";
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return name;
    return (self.parent_path() / name).string();
}

std::optional<std::string> buildCard(const CardWriterOptions& options) {
    const std::string& output = options.outputPath;
    const std::string player = options.playerPath.empty() ? defaultPlayerPath(options.sharedRuntime) : options.playerPath;
    for (const std::string* input : {&player, &options.picturePath, &options.tunePath}) {
        if (!input->empty() && sameFile(*input, output))
            return "the output '" + output + "' is the same file as the input '" + *input + "'";
    }

    const uint64_t room = kCardPayloadLimit - kCardTrailerSize;
    std::vector<uint8_t> tune, picture;
    if (!options.tunePath.empty()) {
        if (auto error = readInput("tune", options.tunePath, room, tune))
            return error;
        if (tune.size() < 4 || std::memcmp(tune.data(), "MThd", 4) != 0)
            return "the tune '" + options.tunePath + "' is not a MIDI file (it does not start with MThd)";
    }
    PictureKind kind = PictureKind::Unknown;
    if (!options.picturePath.empty()) {
        // The tune already took its share, so an oversized pair is refused before the picture is read.
        if (auto error = readInput("picture", options.picturePath, room - tune.size(), picture))
            return error;
        kind = pictureKindOf(picture);
        if (kind == PictureKind::Unknown)
            return "the picture '" + options.picturePath + "' is neither a JPEG nor a BMP file";
    }
    if (uint64_t{tune.size()} + picture.size() + kCardTrailerSize >= kCardPayloadLimit)
        return "the tune and the picture together are too large for a card (2 GiB)";

    CardTrailer t;
    t.Sender = options.sender;
    t.Recipient = options.recipient;
    t.Message = options.message;
    t.PictureSize = static_cast<uint32_t>(picture.size());
    t.MusicSize = static_cast<uint32_t>(tune.size());
    t.PictureIsBmp = kind == PictureKind::Bmp ? 1 : 0;
    t.BoardMode = static_cast<int8_t>(options.mode);
    t.BoardCols = static_cast<int8_t>(options.cols);
    t.BoardRows = static_cast<int8_t>(options.rows);
    t.BackColor = options.backColor;
    const auto trailer = encodeTrailer(t);
    if (!trailer)
        return std::string("a text does not fit its place in the card");

    const std::filesystem::path outPath(output);
    const std::filesystem::path dir = outPath.has_parent_path() ? outPath.parent_path() : ".";
    std::string tempPath = (dir / ("." + outPath.filename().string() + ".XXXXXX")).string();
    const int out = mkostemp(tempPath.data(), O_CLOEXEC);
    if (out < 0)
        return "cannot create a file beside '" + output + "': " + std::strerror(errno);

    auto error = writeCard(out, tempPath, player, tune, picture, *trailer);
    if (::close(out) != 0 && !error)
        error = "cannot write '" + tempPath + "': " + std::strerror(errno);
    if (!error && std::rename(tempPath.c_str(), output.c_str()) != 0)
        error = "cannot write '" + output + "': " + std::strerror(errno);
    if (error)
        ::unlink(tempPath.c_str());
    return error;
}
