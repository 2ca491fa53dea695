// The card's tune, looping behind the game, and the two sound switches.
#include "main/formmain.h"
#include "game/mediaplayer.h"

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
    if (MusicOn) {
        StartMusic();
        return;
    }
    if (!MediaPlayer)
        return;
    // Stopping with no device open is an error the player reports as the application's own;
    // it is handed over here rather than thrown through the toolkit's menu code.
    try {
        MediaPlayer->Stop();
    } catch (const MediaError& e) {
        ShowExceptionText(QString::fromUtf8(e.what()));
    }
}

void TFormMain::SoundonMenuClick() {
    SoundOn = !SoundOn;
    SoundonMenu->setChecked(SoundOn);
}
