// The player's read of a card: what is read in which order, where a failure stops it, and when the
// picture may go to a decoder.
#include "game/cardread.h"

#include "card/cardreader.h"
#include "card/pictureheader.h"

CardAhead ReadCardFrom(CardSource& source, const PictureDecoder& decode) {
    CardAhead ahead;
    CardRead& card = ahead.card;
    card.trailer = source.readTrailer();
    if (!card.trailer)
        return ahead;
    const CardTrailer& trailer = *card.trailer;
    const CardPictureKind kind = PictureKindOf(trailer);
    if (kind != CardPictureKind::None) {
        card.picture = source.readPicture(trailer);
        if (card.picture.failed())
            return ahead;
        card.pictureDecodable = !card.picture.cutShort && ReadPictureHeader(kind, card.picture.bytes).fits();
        if (card.pictureDecodable && decode)
            ahead.picture = decode(kind, card.picture.bytes);
    }
    if (trailer.MusicSize != 0)
        card.tune = source.readTune(trailer);
    return ahead;
}

CardAhead ReadCardFile(const std::string& path, const PictureDecoder& decode) {
    CardReader reader;
    if (!reader.open(path))
        return {};
    return ReadCardFrom(reader, decode);
}
