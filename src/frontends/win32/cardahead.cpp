// Reading the card and decoding its picture in one go.
#include "cardahead.h"

#include "wicpicture.h"

CardRead ReadCardAt(const std::string& path) {
    return ReadCardFile(path).card;
}

CardAhead ReadCardAhead(const std::string& path) {
    return ReadCardFile(path, DecodeWindowsPicture);
}
