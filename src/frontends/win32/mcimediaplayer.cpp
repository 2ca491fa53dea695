// The MCI sequencer behind the game's tune player.
#include "mcimediaplayer.h"

#include "widetext.h"

#include <mmsystem.h>
#include <string>

MciMediaPlayer::~MciMediaPlayer() {
    Close();
}

void MciMediaPlayer::Fail(MCIERROR error) {
    wchar_t text[256] = {};
    if (!mciGetErrorStringW(error, text, static_cast<UINT>(std::size(text))))
        throw MediaError("MCI error " + std::to_string(error));
    throw MediaError(Utf8(text));
}

void MciMediaPlayer::RequireDevice() const {
    if (device == 0)
        throw MediaError(kNoDeviceOpen);
}

void MciMediaPlayer::Open() {
    Close();
    const std::wstring file = Wide(FileName);
    // No device type: MCI picks the device by the file's extension (".mid": the sequencer).
    MCI_OPEN_PARMSW open{};
    open.lpstrElementName = file.c_str();
    const MCIERROR error =
        mciSendCommandW(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open));
    if (error != 0)
        Fail(error);
    device = open.wDeviceID;
}

void MciMediaPlayer::Play() {
    RequireDevice();
    // A play that would start at the end of the tune starts from its beginning instead.
    MCI_STATUS_PARMS position{};
    position.dwItem = MCI_STATUS_POSITION;
    MCI_STATUS_PARMS length{};
    length.dwItem = MCI_STATUS_LENGTH;
    if (mciSendCommandW(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                        reinterpret_cast<DWORD_PTR>(&position)) == 0 &&
        mciSendCommandW(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                        reinterpret_cast<DWORD_PTR>(&length)) == 0 &&
        length.dwReturn != 0 && position.dwReturn >= length.dwReturn)
        mciSendCommandW(device, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, 0);
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(notifyWindow);
    const MCIERROR error = mciSendCommandW(device, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
    if (error != 0)
        Fail(error);
}

void MciMediaPlayer::Stop() {
    RequireDevice();
    const MCIERROR error = mciSendCommandW(device, MCI_STOP, MCI_WAIT, 0);
    if (error != 0)
        Fail(error);
}

void MciMediaPlayer::Close() {
    if (device == 0)
        return;
    mciSendCommandW(device, MCI_CLOSE, MCI_WAIT, 0);
    device = 0;
}

MediaMode MciMediaPlayer::Mode() const {
    if (device == 0)
        return MediaMode::NotReady;
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    if (mciSendCommandW(device, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                        reinterpret_cast<DWORD_PTR>(&status)) != 0)
        return MediaMode::NotReady;
    switch (status.dwReturn) {
    case MCI_MODE_STOP:
        return MediaMode::Stopped;
    case MCI_MODE_PLAY:
        return MediaMode::Playing;
    case MCI_MODE_RECORD:
        return MediaMode::Recording;
    case MCI_MODE_SEEK:
        return MediaMode::Seeking;
    case MCI_MODE_PAUSE:
        return MediaMode::Paused;
    case MCI_MODE_OPEN:
        return MediaMode::Open;
    default:
        return MediaMode::NotReady;
    }
}

void MciMediaPlayer::Notified() {
    if (OnNotify)
        OnNotify();
}
