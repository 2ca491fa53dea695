// Tiny Standard MIDI Files written byte by byte, and the helpers the sound tests share.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tunes {

inline void appendNumber(std::vector<char>& out, uint32_t value) {
    char bytes[4];
    int count = 0;
    do {
        bytes[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(static_cast<char>(bytes[--count] | 0x80));
    out.push_back(bytes[0]);
}

// A one-track tune at 120 beats a minute and 480 ticks a beat: `notes` piano notes of `ticks`
// each, loud, one after another, so it lasts notes * ticks / 960 seconds.
inline std::vector<char> makeTune(int notes, uint32_t ticks = 240) {
    std::vector<char> track;
    const unsigned char tempo[] = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x00};
    track.insert(track.end(), tempo, tempo + sizeof tempo);
    for (int i = 0; i < notes; ++i) {
        const char key = static_cast<char>(60 + (i * 4) % 24);
        track.insert(track.end(), {0x00, static_cast<char>(0x90), key, 0x70});
        appendNumber(track, ticks);
        track.insert(track.end(), {static_cast<char>(0x80), key, 0x00});
    }
    track.insert(track.end(), {0x00, static_cast<char>(0xFF), 0x2F, 0x00});

    std::vector<char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, static_cast<char>(0xE0)};
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    const auto size = static_cast<uint32_t>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<char>((size >> shift) & 0xFF));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

inline std::string writeFile(const std::string& name, const std::vector<char>& bytes) {
    const std::string path = QDir::tempPath().toStdString() + "/tilvaro-sound-" +
                             std::to_string(QCoreApplication::applicationPid()) + "-" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Runs the event loop until done() holds or the time is up; true when it held.
template <class Done> bool runEventsUntil(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

inline void runEventsFor(std::chrono::milliseconds time) {
    runEventsUntil([] { return false; }, time);
}

} // namespace tunes
