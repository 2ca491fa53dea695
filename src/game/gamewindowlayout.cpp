// The game window's one description, from which each front end builds its widgets.
#include "game/gamewindowlayout.h"

#include "game/gametexts.h"

const GameWindowLayout& TheGameWindow() {
    static const GameWindowLayout layout{
        GameText::ProductName,
        688,
        434,
        19,
        {175, 150, 200},
        250,
        0x808080,
        {
            {"&Game",
             {{"&Scramble", GameCommand::Scramble, 2, false},
              {"&Unscramble", GameCommand::Unscramble, 3, false},
              {},
              {"E&xit", GameCommand::Exit, 0, false}}},
            {"&Options",
             {{"&Show thumbnail", GameCommand::ShowThumbnail, 0, true},
              {},
              {"&Music on", GameCommand::MusicOn, 0, true},
              {"So&und on", GameCommand::SoundOn, 0, true}}},
            {"&Help", {{"&About", GameCommand::About, 0, false}}},
        },
    };
    return layout;
}

std::string LabelWithoutAccessKey(const std::string& label) {
    std::string plain;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size())
            ++i;
        plain += label[i];
    }
    return plain;
}

char AccessKey(const std::string& label) {
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        if (label[i + 1] != '&') {
            const char c = label[i + 1];
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        }
        ++i;
    }
    return 0;
}
