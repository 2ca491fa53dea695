// Prints what a card file holds, for checking a card by eye or from a script.
#include "cardshow.h"

#include "card/cardreader.h"
#include "card/codepage.h"
#include "cardmaking/inputfile.h"
#include "cardmaking/playerfile.h"
#include "cardmaking/webcard.h"
#include "card/playermark.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Keeps each field on one line and the terminal in its state: line breaks and other control
// characters are written as escapes, backslashes doubled, the way --message takes them. The five
// bytes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for C1 controls, which a
// terminal would obey (0x90 opens a device control string, 0x9D an operating system command),
// so they are escaped like C0.
std::string escaped(const std::string& cardText) {
    std::string out;
    for (char c : cardText) {
        const auto byte = static_cast<unsigned char>(c);
        const std::string character = windows1252ToUtf8(std::string_view(&c, 1));
        const bool c1 = character.size() == 2 && static_cast<unsigned char>(character[0]) == 0xC2 &&
                        static_cast<unsigned char>(character[1]) < 0xA0;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F || c1) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += character;
        }
    }
    return out;
}

// Prints the record and the payloads of the card that the reader finds at the end of readerPath.
bool printCard(const std::string& readerPath, const std::string& path, std::ostream& out, std::string& error) {
    CardReader reader;
    if (!reader.open(readerPath)) {
        error = "cannot read the card '" + path + "': " + std::strerror(errno);
        return false;
    }
    const auto trailer = reader.readTrailer();
    const PayloadRead picture = trailer ? reader.readPicture(*trailer) : PayloadRead{true, false, false, {}};
    const PayloadRead tune = trailer ? reader.readTune(*trailer) : PayloadRead{true, false, false, {}};
    if (!trailer || picture.ioError || tune.ioError) {
        error = "cannot read the card '" + path + "': read error";
        return false;
    }
    const CardTrailer& t = *trailer;
    char reserved[16], backColor[16];
    std::snprintf(reserved, sizeof reserved, "%02X %02X %02X %02X", t.Reserved[0], t.Reserved[1],
                  t.Reserved[2], t.Reserved[3]);
    std::snprintf(backColor, sizeof backColor, "0x%08X", static_cast<unsigned>(t.BackColor));
    out << "Sender: " << escaped(t.Sender) << '\n'
        << "Recipient: " << escaped(t.Recipient) << '\n'
        << "Message: " << escaped(t.Message) << '\n'
        << "PictureSize: " << t.PictureSize << '\n'
        << "MusicSize: " << t.MusicSize << '\n'
        << "PictureIsBmp: " << int{t.PictureIsBmp} << '\n'
        << "BoardMode: " << int{t.BoardMode} << '\n'
        << "BoardCols: " << int{t.BoardCols} << '\n'
        << "BoardRows: " << int{t.BoardRows} << '\n'
        << "Reserved: " << reserved << '\n'
        << "BackColor: " << backColor << '\n'
        << "PictureBytes: " << picture.bytes.size() << '\n'
        << "TuneBytes: " << tune.bytes.size() << '\n';
    return true;
}

// A web card holds its card inside the page, in base64: decoded, it is read as any other card, from
// memory.
bool showWebCard(const std::string& path, std::ostream& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (auto reason = readInputFile("card", path, kMaxWebPlayer + 1, bytes)) {
        error = *reason;
        return false;
    }
    const WebPage page = readWebPage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (page.refusal) {
        error = "'" + path + "' is not a card: " + *page.refusal;
        return false;
    }
    std::optional<CardTrailer> record;
    if (page.card.size() >= sizeof(PlayerNote) + kCardTrailerSize)
        record = decodeTrailer(std::span<const uint8_t, kCardTrailerSize>(page.card.data() + page.card.size() -
                                                                             kCardTrailerSize,
                                                                         kCardTrailerSize));
    if (!record || sizeof(PlayerNote) + uint64_t{record->MusicSize} + record->PictureSize + kCardTrailerSize >
                       page.card.size()) {
        error = "'" + path + "' is not a card: a Tilvaro player page without a card in it";
        return false;
    }
    const int memory = memfd_create("tilvaro-card", MFD_CLOEXEC);
    if (memory < 0 || ::write(memory, page.card.data(), page.card.size()) != static_cast<ssize_t>(page.card.size())) {
        error = "cannot read the card '" + path + "': " + std::strerror(errno);
        if (memory >= 0)
            close(memory);
        return false;
    }
    const bool shown = printCard("/proc/self/fd/" + std::to_string(memory), path, out, error);
    close(memory);
    return shown;
}

} // namespace

bool showCard(const std::string& path, std::ostream& out, std::string& error) {
    // A card is a Tilvaro player with a record after it whose payloads lie after the player's own
    // image; anything else would print fields read from random bytes.
    uint64_t size = 0;
    const int fd = openRegularFile("card", path, size, error);
    if (fd < 0)
        return false;
    char first = 0;
    if (pread(fd, &first, 1, 0) == 1 && first == '<') {
        close(fd);
        return showWebCard(path, out, error);
    }
    const PlayerCheck player = checkPlayerFile(fd, size);
    std::optional<CardTrailer> record;
    if (!player.refusal && size >= player.executableEnd + kCardTrailerSize) {
        std::array<uint8_t, kCardTrailerSize> bytes{};
        if (pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(size - kCardTrailerSize)) ==
            static_cast<ssize_t>(bytes.size()))
            record = decodeTrailer(bytes);
    }
    close(fd);
    if (player.refusal) {
        error = "'" + path + "' is not a card: " + *player.refusal;
        return false;
    }
    if (!record || player.executableEnd + record->MusicSize + record->PictureSize + kCardTrailerSize > size) {
        error = "'" + path + "' is not a card: a Tilvaro player without a card after it";
        return false;
    }
    return printCard(path, path, out, error);
}
