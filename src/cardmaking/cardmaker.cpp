// The card's assembly: inputs checked and read, the picture prepared, the file written whole.
#include "cardmaking/cardmaker.h"

#include "buildsettings.h"

#include "card/cardtrailer.h"
#include "card/payloadlimits.h"
#include "card/playermark.h"
#include "cardmaking/inputfile.h"
#include "cardmaking/pendingfile.h"
#include "cardmaking/playerfile.h"
#include "cardmaking/webcard.h"
#include "cardmaking/webmopus.h"
#include "cardmaking/zipentry.h"
#include "picture/bmpreader.h"
#include "sound/soundfont.h"
#include "sound/tunecheck.h"
#include "sound/tunerenderer.h"

#include <array>
#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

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
    if (request.platform == CardPlatform::Web)
        return std::string("For the recipient: ") +
               (request.zipped ? "they take the page out of the .zip archive and open it in a browser. "
                               : "they open the page in any browser, on a computer, a phone or a tablet: sent "
                                 "as an attachment or a download, it opens from the file; ") +
               "or put it on any web space and send its link. The page asks the network for nothing.";
    if (request.platform == CardPlatform::Windows)
        return std::string("For the recipient: ") +
               (request.zipped ? "they take the card out of the .zip archive and double-click it. " : "they double-click the card. ") +
               "Windows warns about a program from the internet it does not know (\"Windows protected your PC\"): "
               "they choose \"More info\", then \"Run anyway\". Send it through a chat app, a file-sharing link "
               "or a USB stick: large mail services refuse a program as an attachment, in a .zip archive too. "
               "For mail, make the card a web page instead, which any browser opens.";
    if (request.zipped)
        return "For the recipient: they open the .zip archive and double-click the card in it; the archive keeps "
               "its permission to run.";
    return "For the recipient: a card sent by e-mail or chat arrives without its permission to run. They allow it "
           "in the file's Properties (Permissions: \"Allow executing file as program\") or with chmod +x, then "
           "double-click it. A card sent in a .zip archive keeps that permission.";
}

// A page holds its card inside it: the page up to its card element, the card in base64 (the player's
// mark, the tune, the picture, the record), then the rest of the page, with the tune as the page
// plays it in its own element.
std::optional<std::string> writeWebCard(const std::string& page, const WebPage& webPage,
                                        const std::vector<uint8_t>& tune, const std::vector<uint8_t>& picture,
                                        const std::array<uint8_t, kCardTrailerSize>& trailer,
                                        const std::vector<uint8_t>& tuneStream, CardSink& out) {
    // The mark alone, whatever card the page held before.
    std::vector<uint8_t> card(webPage.card.begin(), webPage.card.begin() + sizeof(PlayerNote));
    card.insert(card.end(), tune.begin(), tune.end());
    card.insert(card.end(), picture.begin(), picture.end());
    card.insert(card.end(), trailer.begin(), trailer.end());
    const std::string encoded = base64Encode(card.data(), card.size());
    const auto* text = reinterpret_cast<const uint8_t*>(page.data());
    if (auto error = out.write(text, webPage.cardStart))
        return error;
    if (auto error = out.write(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()))
        return error;
    if (webPage.tuneEnd == 0)
        return out.write(text + webPage.cardEnd, page.size() - webPage.cardEnd);
    if (auto error = out.write(text + webPage.cardEnd, webPage.tuneStart - webPage.cardEnd))
        return error;
    const std::string stream = base64Encode(tuneStream.data(), tuneStream.size());
    if (auto error = out.write(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()))
        return error;
    return out.write(text + webPage.tuneEnd, page.size() - webPage.tuneEnd);
}

// The tune as the Linux player sounds it, rendered once by the same synthesizer and soundfont and
// compressed for every browser; or why it stays silent there.
std::variant<std::vector<uint8_t>, std::string> webTuneStream(const std::string& tunePath) {
    // Longer than any tune a card is made for; a tune that never ends is cut here and loops.
    constexpr double kMaxSeconds = 600;
    const std::string soundFont = findSoundFont();
    if (soundFont.empty())
        return std::string("no General MIDI soundfont is installed");
    const RenderedTune rendered = renderTune(tunePath, soundFont, kOpusRate, kMaxSeconds);
    if (!rendered.error.empty())
        return rendered.error;
    return encodeWebmOpus(rendered.samples, rendered.sampleRate);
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
    p.name = platform == CardPlatform::Web       ? "tilvaro-web.html"
             : platform == CardPlatform::Windows ? "tilvaro.exe"
             : sharedRuntime                     ? "tilvaro"
                                                 : "tilvaro-portable";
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
    // A web player is a page whose card element holds the player's mark; it is read whole, since the
    // card goes inside it.
    std::string page;
    WebPage webPage;
    if (request.platform == CardPlatform::Web) {
        std::vector<uint8_t> bytes;
        if (auto error = readInputFile("player", player, kMaxWebPlayer + 1, bytes))
            return refuse(*error);
        page.assign(bytes.begin(), bytes.end());
        webPage = readWebPage(page);
        if (webPage.refusal)
            return refuse("the player '" + player + "' is not a Tilvaro player page: " + *webPage.refusal);
    } else {
        const PlayerCheck check = checkPlayerFile(playerFile.fd, playerSize);
        if (check.refusal)
            return refuse("the player '" + player + "' is not a Tilvaro player: " + *check.refusal);
    }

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
        picture = prepareCardPicture(std::move(file), request.fit, request.cols, request.rows,
                                     request.platform, request.backColor);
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
    if (request.platform == CardPlatform::Web) {
        std::vector<uint8_t> tuneStream;
        if (!tune.empty() && webPage.tuneEnd != 0) {
            auto made = webTuneStream(request.tunePath);
            if (auto* why = std::get_if<std::string>(&made))
                outcome.warnings.push_back("the tune stays silent in a browser: " + *why);
            else
                tuneStream = std::move(std::get<std::vector<uint8_t>>(made));
        }
        if (auto error = writeWebCard(page, webPage, tune, picture.bytes, *trailer, tuneStream, sink))
            return refuse(*error);
    } else {
        if (auto error = copyPlayer(playerFile.fd, player, sink))
            return refuse(*error);
        for (const std::vector<uint8_t>* part : {&tune, &picture.bytes})
            if (auto error = sink.write(part->data(), part->size()))
                return refuse(*error);
        if (auto error = sink.write(trailer->data(), trailer->size()))
            return refuse(*error);
    }
    if (auto error = sink.finish())
        return refuse(*error);
    // An archive needs no permission to run of its own; the card inside carries it.
    // A page and an archive need no permission to run.
    const bool runs = !request.zipped && request.platform != CardPlatform::Web;
    if (fchmod(out, runs ? 0755 : 0644) != 0 || fsync(out) != 0)
        return refuse("cannot write '" + pending.path() + "': " + std::strerror(errno));
    if (auto error = pending.commit())
        return refuse(*error);
    if (request.platform == CardPlatform::Windows) {
        const std::string named = request.zipped ? zippedCardName(output, request.platform) : output;
        const std::string asked =
            request.zipped ? zippedCardName(request.outputPath, CardPlatform::Linux) : request.outputPath;
        if (const std::string ending = disguisingEnding(asked); !ending.empty())
            outcome.done.push_back("dropped '" + ending + "' from the card's name: it is '" +
                                   named.substr(named.find_last_of('/') + 1) + "', since a name ending in '" +
                                   ending + ".exe' passes for what it is not where extensions are hidden");
    }
    outcome.done.push_back(request.zipped
                               ? "wrote '" + output + "', the card '" +
                                     zippedCardName(output, request.platform) + "' in a zip archive"
                               : "wrote '" + output + "'");
    outcome.forTheRecipient = recipientAdvice(request);
    return outcome;
}
