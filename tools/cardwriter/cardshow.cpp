// Prints what a card file holds, for checking a card by eye or from a script.
#include "cardshow.h"

#include "card/cardreader.h"
#include "card/codepage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Keeps each field on one line: line breaks and other control characters are written as escapes,
// backslashes doubled, the way --message takes them.
std::string escaped(const std::string& cardText) {
    std::string out;
    for (char c : windows1252ToUtf8(cardText)) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

bool showCard(const std::string& path, std::ostream& out, std::string& error) {
    CardReader reader;
    if (!reader.open(path)) {
        error = "cannot read the card '" + path + "': " + std::strerror(errno);
        return false;
    }
    const auto trailer = reader.readTrailer();
    const PayloadRead picture = trailer ? reader.readPicture(*trailer) : PayloadRead{true, {}};
    const PayloadRead tune = trailer ? reader.readTune(*trailer) : PayloadRead{true, {}};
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
