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
    // While held, the device is left alone: an opening or a play asked for meanwhile is only noted,
    // and the mode reads not ready. The game starts the tune again once its board is on screen, so
    // the start-up's first opening of the sequencer need not hold the board back.
    void Hold(bool held) { this->held = held; }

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
    bool held = false;
};
