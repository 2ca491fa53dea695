// A wave kept ready on an open output device, so that sounding it again is a reset and a write.
// PlaySound opens and closes the device for every sound and first waits for the sound before it to
// end; under Wine that takes longer than a slide, and the click would hold each slide back.
#pragma once

#include <string>
#include <vector>

#include <windows.h>
#include <mmsystem.h>

class HeldWave {
public:
    HeldWave() = default;
    ~HeldWave();
    HeldWave(const HeldWave&) = delete;
    HeldWave& operator=(const HeldWave&) = delete;

    bool Holds(const std::wstring& path) const { return device != nullptr && path == heldPath; }
    // Reads the PCM wave at path and opens an output device for its format. False, with nothing
    // held, when the file is no such wave or no device takes it.
    bool Hold(const std::wstring& path);
    // From its start, cutting short what still sounds of it; false when it could not be sent.
    bool Play();
    void Release();

private:
    HWAVEOUT device = nullptr;
    WAVEHDR header{};
    std::vector<uint8_t> samples;
    std::wstring heldPath;
};
