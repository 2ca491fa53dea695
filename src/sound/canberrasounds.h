// Wave files and desktop event sounds played through libcanberra, off the caller's thread.
#pragma once

#include "game/wavesounds.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CanberraSounds : public WaveSounds {
public:
    CanberraSounds() = default;
    ~CanberraSounds() override;
    CanberraSounds(const CanberraSounds&) = delete;
    CanberraSounds& operator=(const CanberraSounds&) = delete;

    void playFile(const std::string& path) override;
    // Platform event names map onto XDG sound names, tried in order; an unknown name is silent.
    void playEvent(const std::string& name) override;

    // The XDG sound names for a platform event name, most fitting first.
    static std::vector<std::string> eventSounds(const std::string& name);

private:
    struct Request {
        bool isFile = false;
        std::string name;
    };
    void enqueue(Request request);
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    bool quit_ = false;
    std::thread worker_;
};
