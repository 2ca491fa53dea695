// Feeds any bytes to the whole road of a card without a window: the trailer, both payloads, the
// picture decoded by its kind and laid out on the card's board, and the tune checked.
#include "card/pictureheader.h"
#include "game/cardread.h"
#include "picture/bmpreader.h"
#include "picture/picturedecoder.h"
#include "puzzle/tpuzzle.h"
#include "sound/fluidmediaplayer.h"

#include <QCoreApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

int memoryFile(const char* name) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        __builtin_trap();
    return fd;
}

void replaceContents(int fd, const void* data, std::size_t size) {
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        __builtin_trap();
}

void layOut(QImage picture, const CardTrailer& trailer) {
    TPuzzle puzzle(0, 0);
    puzzle.SetSize(trailer.BoardCols, trailer.BoardRows);
    // The game window refuses pictures with tiles of no size; so does this road.
    if (picture.width() < puzzle.Cols() || picture.height() < puzzle.Rows())
        return;
    picture = picture.convertToFormat(QImage::Format_RGB888);
    const PictureView view{picture.width(), picture.height(), picture.bits(), picture.bytesPerLine()};
    puzzle.SeedRandom(static_cast<uint32_t>(trailer.BackColor));
    puzzle.Layout(view, trailer.BoardMode);
    if (!puzzle.IsSolved())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt's image readers look up their plugins through the application object.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const int cardFd = memoryFile("card");
    static const int pictureFd = memoryFile("tilvaro.bmp");
    replaceContents(cardFd, data, size);

    // The player's own read of a card: its order, its failure rule and its header check.
    const CardRead card = ReadCardFile("/proc/self/fd/" + std::to_string(cardFd)).card;
    if (!card.trailer)
        return 0;
    const CardTrailer& trailer = *card.trailer;
    const PayloadRead& picture = card.picture;
    const PayloadRead& tune = card.tune;
    if (picture.bytes.size() > size || tune.bytes.size() > size)
        __builtin_trap();

    // Only what passed the header check reaches a decoder, which then finds the size the check read.
    const CardPictureKind kind = card.pictureKind();
    const PictureHeader header = ReadPictureHeader(kind, picture.bytes);
    const auto sameSize = [&header](int width, int height) {
        if (header.width != static_cast<uint32_t>(width) || header.height != static_cast<uint32_t>(height))
            __builtin_trap();
    };
    if (card.pictureDecodable && kind == CardPictureKind::Bmp) {
        replaceContents(pictureFd, picture.bytes.data(), picture.bytes.size());
        const QImage image = readBmpFile(QStringLiteral("/proc/self/fd/%1").arg(pictureFd));
        if (!image.isNull()) {
            sameSize(image.width(), image.height());
            layOut(image, trailer);
        }
    } else if (card.pictureDecodable && kind == CardPictureKind::Jpeg) {
        if (auto decoded = decodeJpeg(picture.bytes.data(), picture.bytes.size())) {
            sameSize(decoded->width, decoded->height);
            const QImage image(decoded->rgb.data(), decoded->width, decoded->height, decoded->width * 3,
                               QImage::Format_RGB888);
            layOut(image.copy(), trailer);
        }
    }
    if (!tune.bytes.empty())
        FluidMediaPlayer::checkTune(std::vector<char>(tune.bytes.begin(), tune.bytes.end()));
    return 0;
}
