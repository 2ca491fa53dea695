// The card's tune, looping behind the game, and the two sound switches.
#include "game/cardgame.h"
#include "game/mediaplayer.h"

void CardGame::StartMusic() {
    if (!MusicOn || mediaPlayer == nullptr)
        return;
    mediaPlayer->FileName = MusicFile;
    try {
        mediaPlayer->Open();
        mediaPlayer->Play();
    } catch (const MediaError&) {
        // A tune that cannot sound is simply not heard.
    }
}

void CardGame::MediaPlayerNotify() {
    if (mediaPlayer != nullptr && mediaPlayer->Mode() == MediaMode::Stopped && MusicOn)
        StartMusic();
}

void CardGame::MusiconMenuClick() {
    MusicOn = !MusicOn;
    frontEnd.SetMenuChecked(GameCommand::MusicOn, MusicOn);
    if (MusicOn) {
        StartMusic();
        return;
    }
    if (mediaPlayer == nullptr)
        return;
    // Stopping with no device open is an error the player reports as the application's own.
    try {
        mediaPlayer->Stop();
    } catch (const MediaError& e) {
        ShowApplicationError(e.what());
    }
}

void CardGame::SoundonMenuClick() {
    SoundOn = !SoundOn;
    frontEnd.SetMenuChecked(GameCommand::SoundOn, SoundOn);
}
