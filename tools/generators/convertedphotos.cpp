// Writes the test picture in the kinds a card converts, each holding its orientation and
// transparency the way that kind records them.
#include "convertedphotos.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <string_view>

namespace {

using Bytes = std::vector<uint8_t>;

struct KindParts {
    std::string base; // png, gif, webp, tiff, heic
    bool alpha = false;
    int orientation = 0; // 0: none recorded
    bool bomb = false;   // a small picture whose header claims the size asked for
};

bool parse(const std::string& kind, KindParts& parts) {
    const auto dash = kind.find('-');
    parts.base = kind.substr(0, dash);
    if (parts.base != "png" && parts.base != "gif" && parts.base != "webp" && parts.base != "tiff" &&
        parts.base != "heic")
        return false;
    if (dash == std::string::npos)
        return true;
    const std::string suffix = kind.substr(dash + 1);
    if (suffix == "alpha") {
        parts.alpha = true;
        return true;
    }
    if (suffix == "bomb" && (parts.base == "png" || parts.base == "gif" || parts.base == "heic")) {
        parts.bomb = true;
        return true;
    }
    if (parts.base != "gif" && suffix.size() == 7 && suffix.starts_with("orient") && suffix[6] >= '1' &&
        suffix[6] <= '8') {
        parts.orientation = suffix[6] - '0';
        return true;
    }
    return false;
}

// The picture as the file stores it: turned away by the orientation it records, with the
// transparency of an -alpha kind.
QImage storedImage(const std::string& kind, const KindParts& parts, int seenWidth, int seenHeight) {
    const bool turned = parts.orientation >= 5;
    const int width = turned ? seenHeight : seenWidth, height = turned ? seenWidth : seenHeight;
    QImage image(width, height, parts.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int sy = 0; sy < height; ++sy)
        for (int sx = 0; sx < width; ++sx) {
            int dx = 0, dy = 0;
            seenAt(parts.orientation, sx, sy, seenWidth, seenHeight, dx, dy);
            const double u = (dx + 0.5) / seenWidth, v = (dy + 0.5) / seenHeight;
            const PhotoColour c = photoColourAt(u, v);
            image.setPixel(sx, sy, qRgba(c.r, c.g, c.b, photoAlphaAt(kind, u)));
        }
    return image;
}

Bytes written(const QImage& image, const char* format, QImageIOHandler::Transformations transformation = {}) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100); // lossless WebP
    if (transformation != QImageIOHandler::TransformationNone)
        writer.setTransformation(transformation);
    if (!writer.write(image))
        return {};
    return Bytes(data.begin(), data.end());
}

void put32(Bytes& b, std::size_t at, uint32_t v, bool bigEndian) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// The CRC of PNG chunks (ISO 3309), bit by bit.
uint32_t crc32(const uint8_t* data, std::size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// A PNG with an eXIf chunk, holding the TIFF structure of an Exif block, right after its header.
Bytes withPngExif(Bytes png, int orientation) {
    Bytes exif = exifWithOrientation(orientation, orientation % 2 == 0);
    exif.erase(exif.begin(), exif.begin() + 6);
    Bytes chunk(8 + exif.size() + 4);
    put32(chunk, 0, static_cast<uint32_t>(exif.size()), true);
    std::memcpy(chunk.data() + 4, "eXIf", 4);
    std::memcpy(chunk.data() + 8, exif.data(), exif.size());
    put32(chunk, 8 + exif.size(), crc32(chunk.data() + 4, 4 + exif.size()), true);
    const std::size_t afterHeader = 8 + 8 + 13 + 4;
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(afterHeader), chunk.begin(), chunk.end());
    return png;
}

// A simple lossless WebP (one VP8L chunk) put in the extended layout, whose VP8X chunk announces the
// EXIF chunk that follows the image.
Bytes withWebpExif(const Bytes& webp, int orientation, int width, int height) {
    if (webp.size() < 20 || std::memcmp(webp.data() + 12, "VP8L", 4) != 0)
        return {};
    const Bytes exif = exifWithOrientation(orientation, orientation % 2 == 0);
    Bytes out(12);
    std::memcpy(out.data(), "RIFF", 4);
    std::memcpy(out.data() + 8, "WEBP", 4);
    const uint8_t vp8x[18] = {'V',
                              'P',
                              '8',
                              'X',
                              10,
                              0,
                              0,
                              0,
                              0x08,
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(width - 1),
                              static_cast<uint8_t>((width - 1) >> 8),
                              static_cast<uint8_t>((width - 1) >> 16),
                              static_cast<uint8_t>(height - 1),
                              static_cast<uint8_t>((height - 1) >> 8),
                              static_cast<uint8_t>((height - 1) >> 16)};
    out.insert(out.end(), vp8x, vp8x + sizeof vp8x);
    out.insert(out.end(), webp.begin() + 12, webp.end());
    const std::size_t at = out.size();
    out.resize(at + 8);
    std::memcpy(out.data() + at, "EXIF", 4);
    put32(out, at + 4, static_cast<uint32_t>(exif.size()), false);
    out.insert(out.end(), exif.begin(), exif.end());
    if (out.size() % 2 != 0)
        out.push_back(0);
    put32(out, 4, static_cast<uint32_t>(out.size() - 8), false);
    return out;
}

QImageIOHandler::Transformations transformationFor(int orientation) {
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

struct HeifRelease {
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image* i) const { heif_image_release(i); }
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
    void operator()(heif_encoding_options* o) const { heif_encoding_options_free(o); }
};

heif_error collect(heif_context*, const void* data, std::size_t size, void* bytes) {
    auto* out = static_cast<Bytes*>(bytes);
    out->insert(out->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// HEVC in a HEIF file, lossless with full-resolution colour so the colours stay exact, with the
// orientation written as the file's rotation and mirror boxes.
Bytes heic(const QImage& stored, bool alpha, int orientation) {
    heif_init(nullptr);
    Bytes out;
    {
        const std::unique_ptr<heif_context, HeifRelease> context(heif_context_alloc());
        heif_encoder* rawEncoder = nullptr;
        if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code !=
            heif_error_Ok) {
            heif_deinit();
            return {};
        }
        const std::unique_ptr<heif_encoder, HeifRelease> encoder(rawEncoder);
        heif_encoder_set_lossless(encoder.get(), 1);
        heif_encoder_set_parameter(encoder.get(), "chroma", "444");
        heif_image* rawImage = nullptr;
        heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage);
        const std::unique_ptr<heif_image, HeifRelease> image(rawImage);
        heif_image_add_plane(image.get(), heif_channel_interleaved, stored.width(), stored.height(), 8);
        int stride = 0;
        uint8_t* rows = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x) {
                const QRgb p = stored.pixel(x, y);
                uint8_t* o = rows + static_cast<std::ptrdiff_t>(y) * stride + x * (alpha ? 4 : 3);
                o[0] = static_cast<uint8_t>(qRed(p)), o[1] = static_cast<uint8_t>(qGreen(p)),
                o[2] = static_cast<uint8_t>(qBlue(p));
                if (alpha)
                    o[3] = static_cast<uint8_t>(qAlpha(p));
            }
        const std::unique_ptr<heif_encoding_options, HeifRelease> options(heif_encoding_options_alloc());
        options->image_orientation = static_cast<heif_orientation>(orientation == 0 ? 1 : orientation);
        heif_writer writer{1, collect};
        if (heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), nullptr)
                    .code != heif_error_Ok ||
            heif_context_write(context.get(), &writer, &out).code != heif_error_Ok)
            out.clear();
    }
    heif_deinit();
    return out;
}

void putLittle16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// The GIF's picture: 16 x 15 cells of the test picture's colour, a palette entry each; the
// transparent entry is the last.
constexpr int kGifColumns = 16, kGifRows = 15, kTransparent = 255;

int gifCell(double u, double v) {
    return std::min(static_cast<int>(v * kGifRows), kGifRows - 1) * kGifColumns +
           std::min(static_cast<int>(u * kGifColumns), kGifColumns - 1);
}

// Image data at 8 bits a pixel in LZW codes that never grow past 9 bits: a clear code comes
// before the table would need a tenth bit, so every other code is a pixel's own.
void gifImageData(Bytes& b, const std::vector<uint8_t>& pixels) {
    b.push_back(8);
    Bytes packed;
    uint32_t bits = 0;
    int count = 0;
    const auto code = [&](unsigned c) {
        bits |= c << count;
        count += 9;
        while (count >= 8) {
            packed.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % 250 == 0)
            code(256);
        code(pixels[i]);
    }
    code(257);
    if (count > 0)
        packed.push_back(static_cast<uint8_t>(bits));
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                 packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    b.push_back(0);
}

void gifFrame(Bytes& b, int width, int height, const std::vector<uint8_t>& pixels, bool transparent) {
    const uint8_t control[] = {0x21, 0xF9,         4, static_cast<uint8_t>(transparent ? 0x05 : 0x04), 50,
                               0,    kTransparent, 0};
    b.insert(b.end(), control, control + sizeof control);
    b.push_back(0x2C);
    putLittle16(b, 0), putLittle16(b, 0), putLittle16(b, static_cast<unsigned>(width)),
        putLittle16(b, static_cast<unsigned>(height));
    b.push_back(0);
    gifImageData(b, pixels);
}

// An animation of two frames: the test picture, then a frame of one colour the card must not show.
Bytes gif(const KindParts& parts, int width, int height) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    putLittle16(b, static_cast<unsigned>(width));
    putLittle16(b, static_cast<unsigned>(height));
    b.push_back(0xF7); // a global table of 256 colours
    b.push_back(0);
    b.push_back(0);
    for (int i = 0; i < 256; ++i) {
        const int col = i % kGifColumns, row = i / kGifColumns;
        const PhotoColour c = row < kGifRows
                                  ? photoColourAt((col + 0.5) / kGifColumns, (row + 0.5) / kGifRows)
                                  : PhotoColour{255, 0, 255};
        b.push_back(c.r), b.push_back(c.g), b.push_back(c.b);
    }
    const uint8_t loop[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                            'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
    b.insert(b.end(), loop, loop + sizeof loop);
    std::vector<uint8_t> first(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            first[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] =
                static_cast<uint8_t>(parts.alpha && photoAlphaAt("gif-alpha", u) == 0 ? kTransparent
                                                                                      : gifCell(u, v));
        }
    gifFrame(b, width, height, first, parts.alpha);
    gifFrame(b, width, height, std::vector<uint8_t>(first.size(), 0), false);
    b.push_back(0x3B);
    return b;
}

// A file whose header claims width x height: PNG's header chunk (its checksum made anew), GIF's
// logical screen, HEIF's image size property.
Bytes claiming(Bytes file, const std::string& base, uint32_t width, uint32_t height) {
    if (base == "png") {
        put32(file, 16, width, true);
        put32(file, 20, height, true);
        put32(file, 29, crc32(file.data() + 12, 17), true);
    } else if (base == "gif") {
        file[6] = static_cast<uint8_t>(width), file[7] = static_cast<uint8_t>(width >> 8);
        file[8] = static_cast<uint8_t>(height), file[9] = static_cast<uint8_t>(height >> 8);
    } else {
        // Every image item's property, the primary's among them.
        const std::string_view ispe("ispe");
        auto at = std::search(file.begin(), file.end(), ispe.begin(), ispe.end());
        if (at == file.end())
            return {};
        for (; at != file.end(); at = std::search(at + 1, file.end(), ispe.begin(), ispe.end())) {
            const std::size_t offset = static_cast<std::size_t>(at - file.begin()) + 8;
            put32(file, offset, width, true);
            put32(file, offset + 4, height, true);
        }
    }
    return file;
}

} // namespace

int photoAlphaAt(const std::string& kind, double u) {
    if (!kind.ends_with("-alpha") || u >= 0.5)
        return 255;
    if (u < 0.25)
        return 0;
    // GIF has no partial transparency.
    return kind.starts_with("gif") ? 255 : 128;
}

PhotoColour photoSeenAt(const std::string& kind, double u, double v, PhotoColour background) {
    PhotoColour c = photoColourAt(u, v);
    if (kind.starts_with("gif")) {
        const int cell = gifCell(u, v);
        c = photoColourAt((cell % kGifColumns + 0.5) / kGifColumns, (cell / kGifColumns + 0.5) / kGifRows);
    }
    const int a = photoAlphaAt(kind, u);
    const auto over = [a](uint8_t colour, uint8_t back) {
        return static_cast<uint8_t>((colour * a + back * (255 - a) + 127) / 255);
    };
    return {over(c.r, background.r), over(c.g, background.g), over(c.b, background.b)};
}

std::vector<uint8_t> makeConvertedPhoto(const std::string& kind, int width, int height) {
    KindParts parts;
    if (!parse(kind, parts))
        return {};
    if (parts.bomb) {
        Bytes small = makeConvertedPhoto(parts.base, 16, 16);
        if (small.empty())
            return {};
        return claiming(std::move(small), parts.base, static_cast<uint32_t>(width),
                        static_cast<uint32_t>(height));
    }
    if (parts.base == "gif")
        return gif(parts, width, height);
    const QImage stored = storedImage(kind, parts, width, height);
    if (parts.base == "png") {
        Bytes png = written(stored, "png");
        return parts.orientation != 0 && !png.empty() ? withPngExif(std::move(png), parts.orientation) : png;
    }
    if (parts.base == "webp") {
        Bytes webp = written(stored, "webp");
        return parts.orientation != 0 ? withWebpExif(webp, parts.orientation, stored.width(), stored.height())
                                      : webp;
    }
    if (parts.base == "tiff")
        return written(stored, "tiff", transformationFor(parts.orientation));
    return heic(stored, parts.alpha, parts.orientation);
}
