// The game window as every front end builds it: its title, client size, status panels, timer tick,
// the board's colour before a card is read, and the menus with the command each item gives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class GameCommand { Scramble, Unscramble, Exit, ShowThumbnail, MusicOn, SoundOn, About };

struct MenuEntry {
    // "&" marks the access key and "&&" stands for "&"; an entry without a label is a separator.
    std::string Label;
    GameCommand Command = GameCommand::Scramble;
    // The function key that gives the command anywhere in the game window (2 for F2; 0: none).
    int32_t FunctionKey = 0;
    // The item shows a check mark, which the game sets.
    bool Checkable = false;

    bool IsSeparator() const { return Label.empty(); }
};

struct Menu {
    std::string Label;
    std::vector<MenuEntry> Entries;
};

// What each of the status bar's panels shows, left to right.
enum class StatusPanel { ElapsedTime = 0, BoardSize = 1, Spare = 2 };

struct GameWindowLayout {
    std::string Title;
    // The client area before a card is read: the board area with the status bar below it.
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    int32_t StatusBarHeight = 0;
    // The panels keep these widths; a narrower window cuts the last ones off.
    std::array<int32_t, 3> PanelWidths{};
    // The repeating timer that calls CardGame::TimerTimer.
    uint32_t TickMilliseconds = 0;
    // The board area's colour until the card says otherwise (0xRRGGBB).
    uint32_t BoardColourBeforeCard = 0;
    std::vector<Menu> Menus;

    int32_t BoardHeight() const { return ClientHeight - StatusBarHeight; }
};

const GameWindowLayout& TheGameWindow();

// The item's label as it reads without access-key marks: "E&xit" is "Exit", "&&" is "&".
std::string LabelWithoutAccessKey(const std::string& label);
// The access key's character, lower case, or 0 when the label marks none.
char AccessKey(const std::string& label);
