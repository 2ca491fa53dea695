// Stand-ins for a person and the devices, and a card file built in a test folder.
#include "uitestsupport.h"

#include "picture/jpegencoder.h"

#include <QBuffer>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

MessageAnswer FakeDialogs::showMessage(QWidget*, const QString& text, const QString& title, MessageIcon icon,
                                       MessageButtons buttons) {
    shown.push_back({text, title, icon, buttons});
    if (buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    if (answers.empty())
        return MessageAnswer::No;
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

void FakeMediaPlayer::Open() {
    calls.push_back("Open " + FileName);
    open = false;
    mode = MediaMode::NotReady;
    if (failOpen || FileName.empty() || !std::filesystem::exists(FileName))
        throw MediaError("The specified file cannot be played.");
    open = true;
    mode = MediaMode::Stopped;
}

void FakeMediaPlayer::Play() {
    calls.push_back("Play");
    if (!open)
        throw MediaError(kNoDeviceOpen);
    mode = MediaMode::Playing;
}

void FakeMediaPlayer::Stop() {
    calls.push_back("Stop");
    if (!open)
        throw MediaError(kNoDeviceOpen);
    mode = MediaMode::Stopped;
}

void FakeMediaPlayer::Close() {
    calls.push_back("Close");
    open = false;
    mode = MediaMode::NotReady;
}

std::vector<uint8_t> EncodeJpeg(const QImage& source, int quality) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    JpegSettings settings;
    settings.width = image.width();
    settings.height = image.height();
    settings.quality = quality;
    return encodeJpeg(settings, [&](int32_t y) { return image.constScanLine(static_cast<int>(y)); });
}

std::vector<uint8_t> EncodeBmp(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return {bytes.begin(), bytes.end()};
}

QImage TestPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y,
                                QColor((x * 7) % 200 + 20, (y * 5) % 200 + 20, ((x + y) * 3) % 200 + 20));
    return image;
}

std::vector<uint8_t> TestTune() {
    // One track, one note: enough to be unpacked; the fake player never parses it.
    return {'M', 'T', 'h', 'd', 0, 0,    0,  6,   0,    0,    0,    1,  0x01, 0xE0, 'M',  'T',  'r', 'k',
            0,   0,   0,   13,  0, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0,    0,    0xFF, 0x2F, 0};
}

void WriteCard(const std::string& path, const CardSpec& spec) {
    CardTrailer trailer;
    trailer.Sender = spec.sender;
    trailer.Recipient = spec.recipient;
    trailer.Message = spec.message;
    trailer.PictureSize = spec.declaredPictureSize.value_or(static_cast<uint32_t>(spec.picture.size()));
    trailer.MusicSize = static_cast<uint32_t>(spec.tune.size());
    trailer.PictureIsBmp = spec.pictureIsBmp ? 1 : 0;
    trailer.BoardMode = spec.mode;
    trailer.BoardCols = spec.cols;
    trailer.BoardRows = spec.rows;
    trailer.BackColor = spec.backColor;
    const auto encoded = encodeTrailer(trailer);
    if (!encoded)
        throw std::runtime_error("trailer texts too long");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "\x7f"
           "ELF player stand-in";
    out.write(reinterpret_cast<const char*>(spec.tune.data()),
              static_cast<std::streamsize>(spec.tune.size()));
    out.write(reinterpret_cast<const char*>(spec.picture.data()),
              static_cast<std::streamsize>(spec.picture.size()));
    out.write(reinterpret_cast<const char*>(encoded->data()), static_cast<std::streamsize>(encoded->size()));
}

TestFolder::TestFolder() {
    std::string base = std::filesystem::temp_directory_path().string();
    if (const char* binary = std::getenv("TILVARO_BINARY_DIR"))
        base = binary;
    std::string pattern = base + "/uitest-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a test folder");
    root = pattern;
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::vector<std::string> TestFolder::list(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
