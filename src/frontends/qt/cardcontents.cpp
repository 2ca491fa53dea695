// Reading a card's trailer and payloads, and decoding its JPEG picture, in one go.
#include "frontends/qt/cardcontents.h"

CardContents ReadCardContents(const std::string& path) {
    CardContents contents;
    CardReader reader;
    if (!reader.open(path))
        return contents;
    contents.trailer = reader.readTrailer();
    if (!contents.trailer)
        return contents;
    const CardTrailer& trailer = *contents.trailer;
    if (trailer.PictureSize != 0) {
        contents.picture = reader.readPicture(trailer);
        if (contents.picture.failed())
            return contents;
        if (trailer.PictureIsBmp == 0)
            contents.decodedPicture =
                decodeJpegChecked(contents.picture.bytes.data(), contents.picture.bytes.size(), 1,
                                  PixelLayout::Xrgb32)
                    .picture;
    }
    if (trailer.MusicSize != 0)
        contents.tune = reader.readTune(trailer);
    return contents;
}
