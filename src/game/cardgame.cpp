// The game's construction, the small helpers its rules share, and painting the board.
#include "game/cardgame.h"

#include "buildsettings.h"
#include "game/clock.h"
#include "game/gametexts.h"
#include "game/mediaplayer.h"

#include <algorithm>

namespace {

constexpr uint32_t clGray = 0x808080;
constexpr uint32_t clSilver = 0xC0C0C0;

} // namespace

std::string DefaultGreeting() {
    return std::string(GameText::ProductName) + "\nVersion " + TilvaroVersion + '\n' + RightsNotice + '\n' +
           MakerWebAddress;
}

CardGame::CardGame(GameDevices devices)
    : frontEnd(devices.frontEnd), files(devices.files), sounds(devices.sounds), clock(devices.clock),
      mediaPlayer(devices.mediaPlayer) {
    BackColor = TheGameWindow().BoardColourBeforeCard;
    const uint32_t t = Now();
    StartTick = t;
    StopTick = t;
    LastSecond = 0;
    TileColor1 = clSilver;
    TileColor2 = clGray;
    SetBoardMode(3);
    TimerRunning = true;
    if (mediaPlayer != nullptr)
        mediaPlayer->OnNotify = [this] { MediaPlayerNotify(); };
}

CardGame::~CardGame() {
    if (mediaPlayer != nullptr)
        mediaPlayer->OnNotify = nullptr;
}

uint32_t CardGame::Now() {
    return clock.tickCount();
}

void CardGame::SetPlayMenusEnabled(bool enabled) {
    frontEnd.SetMenuEnabled(GameCommand::Scramble, enabled);
    frontEnd.SetMenuEnabled(GameCommand::Unscramble, enabled);
}

void CardGame::SetTimer(bool running) {
    TimerRunning = running;
    frontEnd.SetTimerRunning(running);
}

void CardGame::SetBoardMode(int32_t mode) {
    BoardMode = (mode < 1 || mode > 3) ? 3 : mode;
}

RgbColour CardGame::ColourOf(uint32_t cardValue) {
    return ResolveCardColour(cardValue, [this](uint32_t index) { return frontEnd.SystemColour(index); });
}

RgbColour CardGame::BackgroundColour() {
    return ColourOf(BackColor);
}

void CardGame::PaintBoard(GameCanvas& canvas, const TRect& rect) {
    std::vector<TRect> drawn;
    if (PictureBitmap) {
        const PictureView view = PictureBitmap->View();
        for (int32_t row = 0; row < Puzzle.Rows(); ++row) {
            for (int32_t col = 0; col < Puzzle.Cols(); ++col) {
                TTombol tile = Puzzle.Tile(col, row);
                if (slide && std::find(slide->Plan.Cells.begin(), slide->Plan.Cells.end(),
                                       CellPos{col, row}) != slide->Plan.Cells.end())
                    tile.Dest = ShiftToward(tile.Dest, slide->Plan.Direction, slide->Offsets[slide->Frame]);
                const TRect& dest = tile.Dest;
                const bool meets = dest.Left < rect.Right && rect.Left < dest.Right &&
                                   dest.Top < rect.Bottom && rect.Top < dest.Bottom;
                if (!tile.Visible || !meets || dest.Width() <= 0 || dest.Height() <= 0)
                    continue;
                tile.Draw(canvas, &view);
                drawn.push_back(dest);
            }
        }
    }
    const RgbColour background = BackgroundColour();
    for (const TRect& part : Uncovered(rect, drawn))
        canvas.FillRect(part, background);
}
