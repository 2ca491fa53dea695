// The tune player on the MCI sequencer: open by the file's extension, play with a notification to
// the game window, stop, close and the device's mode.
#pragma once

#include "game/mediaplayer.h"

#include <windows.h>
#include <mmsystem.h>

class MciMediaPlayer : public MediaPlayer {
public:
    MciMediaPlayer() = default;
    ~MciMediaPlayer() override;
    MciMediaPlayer(const MciMediaPlayer&) = delete;
    MciMediaPlayer& operator=(const MciMediaPlayer&) = delete;

    // The window that MCI's MM_MCINOTIFY messages go to; it hands them to Notified.
    void SetNotifyWindow(HWND window) { notifyWindow = window; }
    // The window thread's share of a notification: calls OnNotify.
    void Notified();

    void Open() override;
    void Play() override;
    void Stop() override;
    void Close() override;
    MediaMode Mode() const override;

private:
    [[noreturn]] static void Fail(MCIERROR error);
    void RequireDevice() const;

    HWND notifyWindow = nullptr;
    MCIDEVICEID device = 0;
};
