// The tune player on FluidSynth: a Standard MIDI File played through the desktop's sound server.
#pragma once

#include "game/mediaplayer.h"
#include "sound/soundfont.h"
#include "sound/tunerenderer.h"

#include <memory>
#include <string>
#include <vector>

class QObject;

class FluidMediaPlayer : public MediaPlayer {
public:
    // The drivers a Linux desktop has, in order: PulseAudio (PipeWire serves it too), then ALSA.
    static std::vector<std::string> defaultDrivers();
    // Besides FluidSynth's driver names, "null" renders in real time into nothing: the whole
    // player runs without a sound device.
    static constexpr const char* kNullDriver = "null";

    explicit FluidMediaPlayer(std::vector<std::string> drivers = defaultDrivers(),
                              std::string soundFont = findSoundFont());
    ~FluidMediaPlayer() override;
    FluidMediaPlayer(const FluidMediaPlayer&) = delete;
    FluidMediaPlayer& operator=(const FluidMediaPlayer&) = delete;

    void Open() override;
    void Play() override;
    void Stop() override;
    void Close() override;
    MediaMode Mode() const override;

    // Starts creating the synthesizer and the sound device in the background, once per player;
    // the first Open does the same. A Play after a search that found no sound device starts
    // one more search, in the background too. Returns at once.
    void Preload();
    // Waits until the background start, or the search under way, has finished; true when a sound
    // device is ready.
    bool waitUntilLoaded();
    // How many times a sound device has been searched for.
    int deviceSearches() const;

    // Why the bytes are no playable Standard MIDI File, or an empty string when they are.
    static std::string checkTune(const std::vector<char>& bytes);
    // Renders the tune at path with the player's synthesizer settings, as fast as it can,
    // until the tune ends or maxSeconds of sound are made.
    static RenderedTune renderToBuffer(const std::string& path, const std::string& soundFont,
                                       int sampleRate = 44100, double maxSeconds = 600.0);

private:
    class Engine;
    void notifyLater();

    std::unique_ptr<QObject> notifier_;
    std::unique_ptr<Engine> engine_;
};
