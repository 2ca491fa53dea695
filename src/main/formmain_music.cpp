// The card's tune, looping behind the game, and the two sound switches.
#include "main/formmain.h"
#include "platform/mediaplayer.h"

#include <QAction>

void TFormMain::StartMusic() {
    if (!MusicOn || !MediaPlayer)
        return;
    MediaPlayer->FileName = MusicFile;
    try {
        MediaPlayer->Open();
        MediaPlayer->Play();
    } catch (const MediaError&) {
        // A tune that cannot sound is simply not heard.
    }
}

void TFormMain::MediaPlayerNotify() {
    if (MediaPlayer && MediaPlayer->Mode() == MediaMode::Stopped && MusicOn)
        StartMusic();
}

void TFormMain::MusiconMenuClick() {
    MusicOn = !MusicOn;
    MusiconMenu->setChecked(MusicOn);
    if (MusicOn)
        StartMusic();
    else if (MediaPlayer)
        MediaPlayer->Stop();
}

void TFormMain::SoundonMenuClick() {
    SoundOn = !SoundOn;
    SoundonMenu->setChecked(SoundOn);
}
