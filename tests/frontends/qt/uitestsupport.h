// Stand-ins for a person and the devices, and a card file built in a test folder.
#pragma once

#include "card/cardtrailer.h"
#include "desktop/dialogs.h"
#include "desktop/shell.h"
#include "game/clock.h"
#include "game/mediaplayer.h"
#include "game/wavesounds.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ShownMessage {
    QString text;
    QString title;
    MessageIcon icon;
    MessageButtons buttons;
};

// Records every message box and answers Yes/No questions from a queue (No when it runs dry).
class FakeDialogs : public Dialogs {
public:
    MessageAnswer showMessage(QWidget*, const QString& text, const QString& title, MessageIcon icon,
                              MessageButtons buttons) override;
    std::vector<ShownMessage> shown;
    std::deque<MessageAnswer> answers;
};

class FakeSounds : public WaveSounds {
public:
    void playFile(const std::string& path) override { files.push_back(path); }
    void playEvent(const std::string& name) override { events.push_back(name); }
    std::vector<std::string> files;
    std::vector<std::string> events;
};

class FakeShell : public Shell {
public:
    void openAddress(const QString& address) override { opened.push_back(address); }
    std::vector<QString> opened;
};

// A tick the test sets.
class FakeClock : public Clock {
public:
    uint32_t tickCount() override { return tick; }
    int64_t secondsSince1970() override { return seconds; }
    uint32_t tick = 1000;
    int64_t seconds = 1700000000;
};

// A device that behaves like the tune player: Open fails for a missing file or when told to,
// Play and Stop without an open device raise "No MCI device open".
class FakeMediaPlayer : public MediaPlayer {
public:
    void Open() override;
    void Play() override;
    void Stop() override;
    void Close() override;
    MediaMode Mode() const override { return mode; }

    std::vector<std::string> calls;
    MediaMode mode = MediaMode::NotReady;
    bool failOpen = false;
    bool open = false;
};

std::vector<uint8_t> EncodeJpeg(const QImage& image, int quality = 90);
std::vector<uint8_t> EncodeBmp(const QImage& image);
// A picture with a different colour in every pixel neighbourhood, so misplaced tiles show.
QImage TestPicture(int width, int height);
std::vector<uint8_t> TestTune();

struct CardSpec {
    std::vector<uint8_t> picture;
    bool pictureIsBmp = false;
    // The picture's size as the trailer declares it, when that is not the picture's own.
    std::optional<uint32_t> declaredPictureSize;
    std::vector<uint8_t> tune;
    std::string sender = "Sender";
    std::string recipient = "Recipient";
    std::string message = "Message";
    int8_t mode = 1;
    int8_t cols = 4;
    int8_t rows = 3;
    uint32_t backColor = 0x00FF0000;
};

// Writes a few player bytes, the tune, the picture and the trailer to path.
void WriteCard(const std::string& path, const CardSpec& spec);

// A folder of its own under the build tree, removed with everything in it at the end.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    const std::string& path() const { return root; }
    std::string file(const std::string& name) const { return root + "/" + name; }
    // The entries of a folder, sorted.
    static std::vector<std::string> list(const std::string& folder);

private:
    std::string root;
};
