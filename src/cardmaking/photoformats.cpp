// Decoding the pictures a card carries only converted, each bounded before its pixels exist.
#include "cardmaking/photoformats.h"

#include "cardmaking/photorows.h"
#include "cardmaking/pictureorientation.h"
#include "cardmaking/pngchunks.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <mutex>

namespace {

std::string sizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " \u00D7 " + std::to_string(height);
}

std::string withThousands(uint64_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), " ");
    return digits;
}

PhotoDecoding refused(std::string why) {
    PhotoDecoding d;
    d.refusal = std::move(why);
    return d;
}

// The refusal for a size beyond the bounds, or nothing when the size is one to decode.
std::optional<std::string> beyondBounds(const char* kind, int64_t width, int64_t height) {
    if (width < 1 || height < 1)
        return std::string("damaged ") + kind + ": its header gives no size";
    if (width > kMaxPhotoSide || height > kMaxPhotoSide || width * height > kMaxPhotoPixels)
        return std::string(kind) + " of " + sizeText(width, height) +
               " pixels is larger than a card is made from (" + withThousands(kMaxPhotoPixels) + " pixels, " +
               std::to_string(kMaxPhotoSide) + " on a side)";
    return std::nullopt;
}

uint32_t bigEndian32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

uint32_t littleEndian32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Deflate codes at most 258 bytes in a 2-bit symbol, so no zlib stream expands by more than 1032
// to 1. A PNG whose rows (a filter byte each, then the packed samples) need more than that from the
// file's bytes claims pixels it cannot hold, and is refused before they are allocated.
std::optional<std::string> pngClaimBeyondItsBytes(std::span<const uint8_t> png) {
    if (png.size() < 33 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
        return std::nullopt; // Qt's reader says what is wrong with the header
    const uint64_t width = bigEndian32(png, 16), height = bigEndian32(png, 20);
    const uint64_t depth = png[24];
    uint64_t channels = 0;
    switch (png[25]) {
    case 0: // grey
    case 3: // palette
        channels = 1;
        break;
    case 2: // RGB
        channels = 3;
        break;
    case 4: // grey and alpha
        channels = 2;
        break;
    case 6: // RGBA
        channels = 4;
        break;
    default:
        return std::nullopt;
    }
    const uint64_t rowBytes = 1 + (width * depth * channels + 7) / 8;
    if (height * rowBytes / 1032 > png.size())
        return "damaged PNG: " + sizeText(static_cast<int64_t>(width), static_cast<int64_t>(height)) +
               " pixels claimed, more than its " + withThousands(png.size()) + " bytes can hold";
    return std::nullopt;
}

// Qt's transformations as the EXIF orientations they stand for.
int orientationOf(QImageIOHandler::Transformations t) {
    switch (t) {
    case QImageIOHandler::TransformationMirror:
        return 2;
    case QImageIOHandler::TransformationRotate180:
        return 3;
    case QImageIOHandler::TransformationFlip:
        return 4;
    case QImageIOHandler::TransformationFlipAndRotate90:
        return 5;
    case QImageIOHandler::TransformationRotate90:
        return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
        return 7;
    case QImageIOHandler::TransformationRotate270:
        return 8;
    default:
        return 1;
    }
}

// The refusal when converting would hold more memory than kMaxPhotoMemory: held bytes (the file as
// the decoder is given it), the decoder's picture of decoderBytes a pixel and the copy kept for the card.
std::optional<std::string> beyondMemory(const char* kind, int64_t width, int64_t height, uint64_t held,
                                        uint64_t decoderBytes, PictureSize kept) {
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t needed = held + pixels * decoderBytes +
                            static_cast<uint64_t>(kept.width) * static_cast<uint64_t>(kept.height) * 3;
    if (needed <= kMaxPhotoMemory)
        return std::nullopt;
    constexpr uint64_t kMebibyte = uint64_t{1} << 20;
    return std::string(kind) + " of " + sizeText(width, height) + " pixels" +
           (decoderBytes > 4 ? " at 16 bits a channel" : "") + " needs " +
           std::to_string((needed + kMebibyte - 1) / kMebibyte) +
           " MiB to convert, more than a card is made with (" + std::to_string(kMaxPhotoMemory / kMebibyte) +
           " MiB)" + (decoderBytes > 4 ? "; save it with 8 bits a channel" : "");
}

// The size to keep, at most the stored size; nullopt when the caller wants nothing decoded.
std::optional<PictureSize> keptSize(const PhotoKeep& keep, PictureSize stored, int orientation) {
    if (!keep)
        return stored;
    auto kept = keep(stored, orientation);
    if (kept)
        *kept = {std::clamp(kept->width, 1, stored.width), std::clamp(kept->height, 1, stored.height)};
    return kept;
}

PhotoDecoding notDecoded(PictureSize stored, int orientation) {
    PhotoDecoding d;
    d.stored = stored;
    d.orientation = orientation;
    return d;
}

PhotoDecoding decodeWithQt(std::span<const uint8_t> file, PictureKind kind, uint32_t background,
                           const PhotoKeep& keep) {
    const char* name = pictureKindName(kind);
    // Qt refuses images above its allocation limit (128 MiB unless raised); the bounds here are ours.
    static std::once_flag limitRaised;
    std::call_once(limitRaised, [] {
        const int needed = static_cast<int>(kMaxPhotoMemory / (1024 * 1024));
        if (QImageReader::allocationLimit() < needed)
            QImageReader::setAllocationLimit(needed);
    });
    // A PNG's decoder sees only what its pixels need: its text chunks could inflate without bound.
    const std::vector<uint8_t> cleaned =
        kind == PictureKind::Png ? pngForDecoding(file) : std::vector<uint8_t>{};
    const std::span<const uint8_t> given =
        kind == PictureKind::Png ? std::span<const uint8_t>(cleaned) : file;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(given.data()),
                                               static_cast<qsizetype>(given.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const char* format = kind == PictureKind::Png    ? "png"
                         : kind == PictureKind::Gif  ? "gif"
                         : kind == PictureKind::WebP ? "webp"
                                                     : "tiff";
    QImageReader reader(&buffer, format);
    if (!QImageReader::supportedImageFormats().contains(format))
        return refused(std::string("this computer cannot read ") + name +
                       " files: Qt's image format plugins are not installed");
    reader.setAutoTransform(false);
    QSize size = reader.size();
    if (!size.isValid())
        return refused(std::string("damaged ") + name + ": " + reader.errorString().toStdString());
    if (auto why = beyondBounds(name, size.width(), size.height()))
        return refused(*why);
    if (kind == PictureKind::Png)
        if (auto why = pngClaimBeyondItsBytes(given))
            return refused(*why);
    // Qt gives a GIF's first frame its whole screen, and the size it reports is the frame's.
    if (kind == PictureKind::Gif && file.size() >= 10) {
        const int screenWidth = file[6] | file[7] << 8, screenHeight = file[8] | file[9] << 8;
        if (auto why = beyondBounds(name, screenWidth, screenHeight))
            return refused(*why);
        size = size.expandedTo(QSize(screenWidth, screenHeight));
    }

    int orientation = 1;
    if (reader.supportsOption(QImageIOHandler::ImageTransformation))
        orientation = orientationOf(reader.transformation());
    else if (kind == PictureKind::Png)
        orientation = pngExifOrientation(given);
    else if (kind == PictureKind::WebP)
        orientation = webpExifOrientation(file);
    const PictureSize announced{size.width(), size.height()};
    const auto kept = keptSize(keep, announced, orientation);
    if (!kept)
        return notDecoded(announced, orientation);
    // The decoder holds its picture in the format it announces: 8 bytes a pixel at 16 bits a channel.
    const QImage::Format decoderFormat = reader.imageFormat();
    const uint64_t decoderBytes =
        decoderFormat == QImage::Format_Invalid || kind == PictureKind::Gif
            ? 4
            : std::max<uint64_t>(1, (QImage::toPixelFormat(decoderFormat).bitsPerPixel() + 7) / 8);
    if (auto why = beyondMemory(name, size.width(), size.height(), given.size(), decoderBytes, *kept))
        return refused(*why);

    PhotoDecoding d;
    d.orientation = orientation;
    // Only animations are counted: Qt's TIFF reader counts its pages from where the header left off.
    if (kind == PictureKind::Gif || kind == PictureKind::WebP)
        d.frames = std::max(1, reader.imageCount());
    QImage image;
    if (!reader.read(&image))
        return refused(std::string("damaged ") + name + ": " + reader.errorString().toStdString());
    if (auto why = beyondBounds(name, image.width(), image.height()))
        return refused(*why);
    d.stored = {image.width(), image.height()};
    const auto keptNow = d.stored == announced ? kept : keptSize(keep, d.stored, orientation);
    if (!keptNow)
        return notDecoded(d.stored, orientation);
    PhotoRows rows(image, background);
    d.picture = rows.take(*keptNow);
    d.transparent = rows.transparent();
    return d;
}

// libheif's objects, released however a decode ends.
struct HeifLibrary {
    HeifLibrary() { heif_init(nullptr); }
    ~HeifLibrary() { heif_deinit(); }
    HeifLibrary(const HeifLibrary&) = delete;
    HeifLibrary& operator=(const HeifLibrary&) = delete;
};
struct HeifRelease {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(const heif_image* i) const { heif_image_release(i); }
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

PhotoDecoding decodeHeic(std::span<const uint8_t> file, uint32_t background, const PhotoKeep& keep) {
    const HeifLibrary library;
    const std::unique_ptr<heif_context, HeifRelease> context(heif_context_alloc());
    if (!context)
        return refused("this computer's memory is short of what a HEIC file needs");
    heif_context_set_maximum_image_size_limit(context.get(), kMaxPhotoSide);
    heif_error error =
        heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr);
    // libheif checks the sizes the file claims against the same side as it reads them.
    if (error.subcode == heif_suberror_Security_limit_exceeded)
        return refused("HEIC larger than a card is made from (" + withThousands(kMaxPhotoPixels) +
                       " pixels, " + std::to_string(kMaxPhotoSide) + " on a side)");
    if (error.code != heif_error_Ok)
        return refused(std::string("damaged HEIC: ") + error.message);
    heif_image_handle* rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    const std::unique_ptr<const heif_image_handle, HeifRelease> handle(rawHandle);
    if (error.code != heif_error_Ok)
        return refused(std::string("damaged HEIC: ") + error.message);
    // The size once the file's turns, mirrors and crop are applied, as the decoder applies them.
    const int width = heif_image_handle_get_width(handle.get()),
              height = heif_image_handle_get_height(handle.get());
    if (auto why = beyondBounds("HEIC", width, height))
        return refused(*why);

    const auto kept = keptSize(keep, {width, height}, 1);
    if (!kept)
        return notDecoded({width, height}, 1);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    // While it converts, libheif holds the decoded planes (two bytes a sample beyond 8 bits) and the
    // interleaved picture; then the card's copy is made from the latter.
    const uint64_t sampleBytes = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8 ? 2 : 1;
    const uint64_t interleaved = alpha ? 4 : 3;
    const uint64_t decoderBytes = interleaved + std::max<uint64_t>((alpha ? 4 : 3) * sampleBytes, 3);
    if (auto why = beyondMemory("HEIC", width, height, file.size(), decoderBytes, {}))
        return refused(*why);
    const std::unique_ptr<heif_decoding_options, HeifRelease> options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    error =
        heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    const std::unique_ptr<const heif_image, HeifRelease> image(rawImage);
    if (error.code != heif_error_Ok || !image)
        return refused(std::string("damaged HEIC: ") + error.message);
    int stride = 0;
    const uint8_t* rows = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (rows == nullptr || heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8 ||
        heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != height ||
        stride < width * (alpha ? 4 : 3))
        return refused("damaged HEIC: its picture does not decode to the size its header gives");

    PhotoDecoding d;
    PhotoRows picture(rows, static_cast<std::size_t>(stride), width, height, alpha,
                      heif_image_handle_is_premultiplied_alpha(handle.get()) != 0, background);
    d.picture = picture.take(*kept);
    d.transparent = picture.transparent();
    d.stored = {width, height};
    return d;
}

// The body of a PNG's first chunk of the given type before its image data; empty when there is none.
std::span<const uint8_t> pngChunk(std::span<const uint8_t> png, const char* type) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t length = bigEndian32(png, at);
        if (length > png.size() - at - 12)
            break;
        if (std::memcmp(png.data() + at + 4, type, 4) == 0)
            return png.subspan(at + 8, length);
        if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0 ||
            std::memcmp(png.data() + at + 4, "IEND", 4) == 0)
            break;
        at += 12 + length;
    }
    return {};
}

} // namespace

int pngExifOrientation(std::span<const uint8_t> png) {
    const auto exif = pngChunk(png, "eXIf");
    return exif.empty() ? 1 : exifOrientationInTiff(exif);
}

int webpExifOrientation(std::span<const uint8_t> webp) {
    std::size_t at = 12;
    while (at + 8 <= webp.size()) {
        const std::size_t length = littleEndian32(webp, at + 4);
        if (length > webp.size() - at - 8)
            break;
        if (std::memcmp(webp.data() + at, "EXIF", 4) == 0) {
            auto exif = webp.subspan(at + 8, length);
            // Some writers keep the JPEG segment's "Exif\0\0" before the TIFF structure.
            if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
                exif = exif.subspan(6);
            return exifOrientationInTiff(exif);
        }
        at += 8 + length + (length & 1);
    }
    return 1;
}

PhotoDecoding decodePhoto(std::span<const uint8_t> file, PictureKind kind, uint32_t background,
                          const PhotoKeep& keep) {
    switch (kind) {
    case PictureKind::Png:
    case PictureKind::Gif:
    case PictureKind::WebP:
    case PictureKind::Tiff:
        return decodeWithQt(file, kind, background, keep);
    case PictureKind::Heic:
        return decodeHeic(file, background, keep);
    default:
        return refused(std::string(pictureKindName(kind)) + " is not a kind to convert");
    }
}
