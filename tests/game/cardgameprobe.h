// The game's inner state as tests read it and set it up: a test may start play on the board as it
// was laid out (no scramble), fix the random seed, set the clock's start, or find where the card
// was unpacked. Front ends see only what CardGame makes public.
#pragma once

#include "game/cardgame.h"

struct CardGameProbe {
    CardGame& game;

    bool& Idle() { return game.Idle; }
    bool& SoundOn() { return game.SoundOn; }
    bool& MusicOn() { return game.MusicOn; }
    TPuzzle& Puzzle() { return game.Puzzle; }
    uint32_t& BackColor() { return game.BackColor; }
    uint32_t& TileColor1() { return game.TileColor1; }
    uint32_t& TileColor2() { return game.TileColor2; }
    std::optional<BoardPicture>& LoadedPicture() { return game.LoadedPicture; }
    std::string& TempDir() { return game.TempDir; }
    std::string& ClickFile() { return game.ClickFile; }
    BoardPicture& PictureFile() { return game.PictureFile; }
    std::string& MusicFile() { return game.MusicFile; }
    uint32_t& StartTick() { return game.StartTick; }
    uint32_t& LastSecond() { return game.LastSecond; }
};
