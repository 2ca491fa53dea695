// Feeds any bytes to the card reader as a card file; no payload may come out larger than the file.
// The picture's header is walked as either kind.
#include "card/cardreader.h"
#include "card/codepage.h"
#include "card/pictureheader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("card", MFD_CLOEXEC);
    if (fd < 0)
        __builtin_trap();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        __builtin_trap();

    CardReader reader;
    if (!reader.open("/proc/self/fd/" + std::to_string(fd)))
        __builtin_trap();
    if (reader.fileSize() != size)
        __builtin_trap();
    const auto trailer = reader.readTrailer();
    if (!trailer)
        __builtin_trap();
    const PayloadRead picture = reader.readPicture(*trailer);
    const PayloadRead tune = reader.readTune(*trailer);
    if (picture.ioError || tune.ioError || picture.bytes.size() > size || tune.bytes.size() > size ||
        picture.bytes.size() > trailer->PictureSize || tune.bytes.size() > trailer->MusicSize)
        __builtin_trap();
    // A file this small holds no payload beyond its bound, and says which it cut short.
    if (picture.beyondBound || tune.beyondBound ||
        picture.cutShort != (picture.bytes.size() < trailer->PictureSize) ||
        tune.cutShort != (tune.bytes.size() < trailer->MusicSize))
        __builtin_trap();
    for (const CardPictureKind kind : {CardPictureKind::Jpeg, CardPictureKind::Bmp}) {
        const PictureHeader header = ReadPictureHeader(kind, picture.bytes);
        if (header.fits() && (header.width == 0 || header.height == 0))
            __builtin_trap();
    }

    // Each payload is the slice of the input that ends where the layout says it does.
    const std::size_t pictureEnd = size > kCardTrailerSize ? size - kCardTrailerSize : 0;
    if (!std::equal(picture.bytes.rbegin(), picture.bytes.rend(),
                    std::make_reverse_iterator(data + pictureEnd)))
        __builtin_trap();
    const uint64_t tuneDistance = uint64_t{kCardTrailerSize} + trailer->PictureSize;
    const std::size_t tuneEnd = size > tuneDistance ? static_cast<std::size_t>(size - tuneDistance) : 0;
    if (!std::equal(tune.bytes.rbegin(), tune.bytes.rend(), std::make_reverse_iterator(data + tuneEnd)))
        __builtin_trap();

    for (const std::string* text : {&trailer->Sender, &trailer->Recipient, &trailer->Message}) {
        const std::string utf8 = windows1252ToUtf8(*text);
        if (utf8ToWindows1252(utf8) != *text)
            __builtin_trap();
    }
    return 0;
}
