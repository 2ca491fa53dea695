// Reading the card and decoding its picture in one go.
#include "cardahead.h"

#include "card/cardreader.h"
#include "wicpicture.h"

#include <windows.h>
#include <objbase.h>

CardRead ReadCardAt(const std::string& path) {
    CardRead card;
    CardReader reader;
    if (!reader.open(path))
        return card;
    card.trailer = reader.readTrailer();
    if (!card.trailer)
        return card;
    if (card.trailer->PictureSize != 0) {
        card.picture = reader.readPicture(*card.trailer);
        if (card.picture.ioError)
            return card;
    }
    if (card.trailer->MusicSize != 0)
        card.tune = reader.readTune(*card.trailer);
    return card;
}

CardAhead ReadCardAhead(const std::string& path) {
    CardAhead ahead;
    ahead.card = ReadCardAt(path);
    const std::optional<CardTrailer>& trailer = ahead.card.trailer;
    if (!trailer || trailer->PictureSize == 0 || ahead.card.picture.ioError ||
        ahead.card.picture.bytes.empty())
        return ahead;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ahead.picture = DecodeWicPicture(ahead.card.picture.bytes,
                                     trailer->PictureIsBmp != 0 ? PictureFormat::Bmp : PictureFormat::Jpeg);
    if (SUCCEEDED(com))
        CoUninitialize();
    return ahead;
}
