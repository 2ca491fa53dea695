// The tune player: open a MIDI file, play it with an end notification, stop, close, ask its mode.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

enum class MediaMode { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };

// Raised by Open (with the back end's text) and by Play or Stop without an open device.
class MediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kNoDeviceOpen = "No MCI device open";

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // Closes first if open, then opens FileName for this program alone.
    virtual void Open() = 0;
    // Plays from the current position without waiting (rewinding first when at the end);
    // OnNotify follows when the play ends, is stopped or fails.
    virtual void Play() = 0;
    // Stops and waits; the pending play then notifies.
    virtual void Stop() = 0;
    // Nothing when no device is open.
    virtual void Close() = 0;
    // NotReady when no device is open.
    virtual MediaMode Mode() const = 0;

    std::string FileName;
    // Always called on the user-interface thread, as a queued call.
    std::function<void()> OnNotify;
};
