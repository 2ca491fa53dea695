// The card's assembly: inputs checked and read, the picture prepared, the file written whole.
#include "cardmaking/cardmaker.h"

#include "buildsettings.h"

#include "card/cardtrailer.h"
#include "card/payloadlimits.h"
#include "cardmaking/inputfile.h"
#include "cardmaking/pendingfile.h"
#include "cardmaking/playerfile.h"
#include "cardmaking/zipentry.h"
#include "picture/bmpreader.h"
#include "sound/tunecheck.h"

#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// Where the card's bytes go: the card file itself, or its one entry in a zip archive.
class CardSink {
public:
    CardSink(int fd, std::string path) : fd(fd), path(std::move(path)) {}

    std::optional<std::string> zipAs(const std::string& name) {
        zip = std::make_unique<ZipEntryWriter>();
        return zip->begin(fd, name, 0755, std::time(nullptr));
    }
    std::optional<std::string> write(const uint8_t* data, std::size_t size) {
        if (zip)
            return zip->write(data, size);
        if (!writeAll(fd, data, size))
            return "cannot write '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> finish() { return zip ? zip->finish() : std::nullopt; }

private:
    int fd;
    std::string path;
    std::unique_ptr<ZipEntryWriter> zip;
};

// Copies the open player into the card; a reason on failure.
std::optional<std::string> copyPlayer(int in, const std::string& path, CardSink& out) {
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return "cannot read the player '" + path + "': " + std::strerror(errno);
        if (n == 0)
            return std::nullopt;
        if (auto error = out.write(buffer, static_cast<std::size_t>(n)))
            return error;
    }
}

// What the recipient has to do, which depends on how the card travels and where it opens.
std::string recipientAdvice(const CardRequest& request) {
    if (request.platform == CardPlatform::Windows)
        return std::string("For the recipient: ") +
               (request.zipped ? "they take the card out of the .zip archive and double-click it. " : "they double-click the card. ") +
               "Windows warns about a program from the internet it does not know (\"Windows protected your PC\"): "
               "they choose \"More info\", then \"Run anyway\". Send it through a chat app, a file-sharing link "
               "or a USB stick: large mail services refuse a program as an attachment, in a .zip archive too.";
    if (request.zipped)
        return "For the recipient: they open the .zip archive and double-click the card in it; the archive keeps "
               "its permission to run.";
    return "For the recipient: a card sent by e-mail or chat arrives without its permission to run. They allow it "
           "in the file's Properties (Permissions: \"Allow executing file as program\") or with chmod +x, then "
           "double-click it. A card sent in a .zip archive keeps that permission.";
}

CardOutcome refuse(std::string why) {
    CardOutcome o;
    o.refusal = std::move(why);
    return o;
}

} // namespace

namespace {

// Where the executable part may be: beside the running program (the build tree) and at its installed
// place (the writer in bin, the player's parts in their own folder under libexec). Empty when the
// program cannot tell where it is.
struct PlayerPlaces {
    std::string name;
    std::filesystem::path beside, installed;
};

PlayerPlaces playerPlaces(bool sharedRuntime, CardPlatform platform) {
    PlayerPlaces p;
    p.name = platform == CardPlatform::Windows ? "tilvaro.exe" : sharedRuntime ? "tilvaro" : "tilvaro-portable";
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        p.beside = self.parent_path() / p.name;
        p.installed = (self.parent_path() / PlayerFolderFromWriter / p.name).lexically_normal();
    }
    return p;
}

// Why no default player can be found, naming both places it was looked for; nothing when one is there.
std::optional<std::string> missingPlayer(bool sharedRuntime, CardPlatform platform) {
    const PlayerPlaces p = playerPlaces(sharedRuntime, platform);
    std::error_code ec;
    if (p.beside.empty() || std::filesystem::exists(p.beside, ec) || std::filesystem::exists(p.installed, ec))
        return std::nullopt;
    return "cannot find the player '" + p.name + "': it is neither in '" + p.installed.parent_path().string() +
           "', where it is installed, nor beside this program in '" + p.beside.parent_path().string() + "'";
}

} // namespace

std::string defaultPlayerPath(bool sharedRuntime, CardPlatform platform) {
    const PlayerPlaces p = playerPlaces(sharedRuntime, platform);
    std::error_code ec;
    if (p.beside.empty())
        return p.name;
    if (!std::filesystem::exists(p.beside, ec) && std::filesystem::exists(p.installed, ec))
        return p.installed.string();
    return p.beside.string();
}

CardOutcome makeCard(const CardRequest& request) {
    const std::string output = cardOutputPath(request.outputPath, request.platform, request.zipped);
    if (request.playerPath.empty()) {
        if (auto missing = missingPlayer(request.sharedRuntime, request.platform))
            return refuse(*missing);
    }
    const std::string player =
        request.playerPath.empty() ? defaultPlayerPath(request.sharedRuntime, request.platform) : request.playerPath;
    for (const std::string* input : {&player, &request.picturePath, &request.tunePath}) {
        if (!input->empty() && sameFile(*input, output))
            return refuse("the output '" + output + "' is the same file as the input '" + *input + "'");
    }
    if (auto reason = unwritableTarget(output))
        return refuse(*reason);

    std::string reason;
    uint64_t playerSize = 0;
    const FileDescriptor playerFile(openRegularFile("player", player, playerSize, reason));
    if (playerFile.fd < 0)
        return refuse(reason);
    const PlayerCheck check = checkPlayerFile(playerFile.fd, playerSize);
    if (check.refusal)
        return refuse("the player '" + player + "' is not a Tilvaro player: " + *check.refusal);

    const uint64_t room = kCardPayloadLimit - kCardTrailerSize;
    std::vector<uint8_t> tune;
    CardOutcome outcome;
    if (!request.tunePath.empty()) {
        // The player refuses a tune beyond its bound, so the writer never makes such a card.
        if (auto error = readInputFile("tune", request.tunePath, uint64_t{kMaxTunePayload} + 1, tune))
            return refuse(*error);
        // Checked as the player checks it, so no card carries a tune it would refuse.
        const std::string fault = checkStandardMidiFile(std::vector<char>(tune.begin(), tune.end()));
        if (!fault.empty())
            return refuse("the tune '" + request.tunePath + "' is not a MIDI tune the player can play: " + fault);
    }
    PreparedPicture picture;
    if (!request.picturePath.empty()) {
        // No picture file the player reads is larger than its BMP bound, nor is a photo to convert
        // (an uncompressed TIFF of the most pixels one may have is half of it); the tune took its share.
        const uint64_t limit =
            std::min<uint64_t>(room - tune.size(), static_cast<uint64_t>(kMaxBmpFileSize) + 1);
        std::vector<uint8_t> file;
        if (auto error = readInputFile("picture", request.picturePath, limit, file))
            return refuse(*error);
        picture =
            prepareCardPicture(std::move(file), request.fit, request.cols, request.rows, request.backColor);
        if (picture.refusal)
            return refuse("the picture '" + request.picturePath +
                          "' cannot go on a card: " + *picture.refusal);
        if (picture.bytes.size() > kMaxPicturePayload)
            return refuse("the picture '" + request.picturePath + "' is larger than a card's picture may be (" +
                          std::to_string(kMaxPicturePayload >> 20) + " MiB)");
        outcome.done.push_back(picture.summary());
        outcome.warnings = picture.warnings;
    }
    if (uint64_t{tune.size()} + picture.bytes.size() + kCardTrailerSize >= kCardPayloadLimit)
        return refuse("the tune and the picture together are too large for a card (2 GiB)");

    CardTrailer t;
    t.Sender = request.sender;
    t.Recipient = request.recipient;
    t.Message = request.message;
    t.PictureSize = static_cast<uint32_t>(picture.bytes.size());
    t.MusicSize = static_cast<uint32_t>(tune.size());
    t.PictureIsBmp = picture.isBmp ? 1 : 0;
    t.BoardMode = static_cast<int8_t>(request.mode);
    t.BoardCols = static_cast<int8_t>(request.cols);
    t.BoardRows = static_cast<int8_t>(request.rows);
    t.BackColor = request.backColor;
    const auto trailer = encodeTrailer(t);
    if (!trailer)
        return refuse("a text does not fit its place in the card");

    PendingFile pending;
    if (auto error = pending.create(output))
        return refuse(*error);
    const int out = pending.fd();
    CardSink sink(out, pending.path());
    if (request.zipped) {
        if (auto error = sink.zipAs(zippedCardName(output, request.platform)))
            return refuse(*error);
    }
    if (auto error = copyPlayer(playerFile.fd, player, sink))
        return refuse(*error);
    for (const std::vector<uint8_t>* part : {&tune, &picture.bytes})
        if (auto error = sink.write(part->data(), part->size()))
            return refuse(*error);
    if (auto error = sink.write(trailer->data(), trailer->size()))
        return refuse(*error);
    if (auto error = sink.finish())
        return refuse(*error);
    // An archive needs no permission to run of its own; the card inside carries it.
    if (fchmod(out, request.zipped ? 0644 : 0755) != 0 || fsync(out) != 0)
        return refuse("cannot write '" + pending.path() + "': " + std::strerror(errno));
    if (auto error = pending.commit())
        return refuse(*error);
    outcome.done.push_back(request.zipped ? "wrote '" + output + "', the card '" +
                                                zippedCardName(output, request.platform) + "' in a zip archive"
                                          : "wrote '" + output + "'");
    outcome.forTheRecipient = recipientAdvice(request);
    return outcome;
}
