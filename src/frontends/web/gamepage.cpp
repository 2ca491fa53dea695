// What the game asks of the page: the board on its canvas, menus, status panels, dialogs, timers.
#include "gamepage.h"

#include "game/companionwindows.h"
#include "game/gamewindowlayout.h"
#include "pagelibrary.h"
#include "pagetexts.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Where the program's own resources are in the page's file system (embedded at build time).
constexpr const char* kClickWave = "/resources/click.wav";

} // namespace

GamePage::GamePage() {
    game = std::make_unique<CardGame>(GameDevices{*this, files, sounds, clock, &tune});
    const GameWindowLayout& layout = TheGameWindow();
    frame.Resize(layout.ClientWidth, layout.BoardHeight());
    game->PaintBoard(frame, TRect{0, 0, frame.Width(), frame.Height()});
}

GamePage::~GamePage() = default;

bool GamePage::Start() {
    js_board_size(frame.Width(), frame.Height());
    js_set_timer(1, TheGameWindow().TickMilliseconds);
    game->FormCreate();
    const bool ready = game->FormShow();
    // A card that ended without a board keeps no decoded picture.
    if (!ready)
        files.SetDecodedPicture(std::nullopt);
    else
        PaintAll();
    return ready;
}

void GamePage::Paint(const TRect& wanted) {
    const TRect rect{std::max(0, wanted.Left), std::max(0, wanted.Top), std::min(frame.Width(), wanted.Right),
                     std::min(frame.Height(), wanted.Bottom)};
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    frame.DrawFrom(game->Picture(), stone ? &*stone : nullptr);
    game->PaintBoard(frame, rect);
    js_board_put(frame.Pixels(), frame.Width(), frame.Height(), rect.Left, rect.Top, rect.Width(),
                 rect.Height());
}

void GamePage::PaintAll() {
    wholeBoardDue = false;
    Paint(TRect{0, 0, frame.Width(), frame.Height()});
}

void GamePage::PaintIfDue() {
    if (wholeBoardDue)
        PaintAll();
}

bool GamePage::Close() {
    if (!game->FormCloseQuery())
        return false;
    game->FormClose();
    return true;
}

void GamePage::InvalidateBoard() {
    wholeBoardDue = true;
    js_board_invalidate();
}

void GamePage::RepaintBoardNow(const TRect& rect) {
    Paint(rect);
}

void GamePage::FitWindowToPicture(int32_t width, int32_t height) {
    frame.Resize(width, height);
    // A canvas given a size is cleared: the board is painted again whole.
    js_board_size(width, height);
    InvalidateBoard();
}

void GamePage::KeepOnWorkArea() {}

void GamePage::SetBusy(bool busy) {
    js_set_busy(busy ? 1 : 0);
}

RgbColour GamePage::SystemColour(uint32_t index) {
    // A browser has no system colours to ask: the classic scheme stands in, as on the Linux player.
    return ClassicSystemColour(index);
}

void GamePage::ScreenSize(int32_t& width, int32_t& height) {
    js_screen_size(&width, &height);
}

void GamePage::SetTimerRunning(bool running) {
    js_set_timer(running ? 1 : 0, TheGameWindow().TickMilliseconds);
}

void GamePage::RequestBeat(uint32_t delay) {
    js_request_beat(delay);
}

void GamePage::SetStatusText(StatusPanel panel, const std::string& text) {
    js_status_text(static_cast<int>(panel), text.c_str());
}

void GamePage::MenuState(GameCommand item) {
    const auto i = static_cast<std::size_t>(item);
    js_menu_state(static_cast<int>(item), menuEnabled[i] ? 1 : 0, menuChecked[i] ? 1 : 0);
}

void GamePage::SetMenuEnabled(GameCommand item, bool enabled) {
    menuEnabled[static_cast<std::size_t>(item)] = enabled;
    MenuState(item);
}

void GamePage::SetMenuChecked(GameCommand item, bool checked) {
    menuChecked[static_cast<std::size_t>(item)] = checked;
    MenuState(item);
}

void GamePage::ShowMessage(const GameMessage& message) {
    js_show_message(MessageDescription(message).c_str());
}

void GamePage::SetGreetingTexts(const GreetingTexts& texts) {
    js_greeting_texts(GreetingDescription(texts).c_str());
}

void GamePage::ShowGreeting() {
    js_show_greeting();
}

void GamePage::ShowThumbnailPicture(bool show, const GamePicture* picture) {
    if (picture == nullptr || picture->Empty()) {
        thumbnailPixels.clear();
        js_thumbnail(show ? 1 : 0, nullptr, 0, 0);
        return;
    }
    const ThumbnailWindowRule& rule = TheThumbnailWindow();
    const GamePicture half =
        StretchNearest(*picture, rule.ClientWidthFor(picture->Width), rule.ClientHeightFor(picture->Height));
    thumbnailPixels = RgbaOf(half);
    js_thumbnail(show ? 1 : 0, thumbnailPixels.data(), half.Width, half.Height);
}

void GamePage::ShowThumbnail(const GamePicture* picture) {
    ShowThumbnailPicture(true, picture);
}

void GamePage::SetThumbnailPicture(const GamePicture* picture) {
    ShowThumbnailPicture(false, picture);
}

void GamePage::HideThumbnail() {
    js_hide_thumbnail();
}

void GamePage::ShowAbout() {
    js_show_about();
}

void GamePage::CloseWindow() {
    js_close_window();
}

std::optional<GamePicture> GamePage::ReadPicture(const std::string& path, CardPictureKind) {
    // The browser decodes pictures only asynchronously: the card's own picture was decoded before
    // the game started, and the game reads no other file than the one it unpacked it to.
    struct stat unpacked {};
    if (::stat(path.c_str(), &unpacked) != 0)
        return std::nullopt;
    if (!files.HoldsDecodedPicture())
        js_hand_over_picture_again();
    return files.TakeDecodedPicture();
}

GamePicture GamePage::DrawNumericPicture(const NumericPicture& numbers) {
    const NumericGeometry& g = numbers.Geometry;
    GamePicture picture{g.Width, g.Height, {}};
    if (g.Width <= 0 || g.Height <= 0)
        return picture;
    std::vector<uint8_t> rgba(static_cast<std::size_t>(g.Width) * static_cast<std::size_t>(g.Height) * 4);
    js_draw_numbers(NumbersDescription(numbers).c_str(), rgba.data(), g.Width, g.Height);
    picture.Pixels.resize(rgba.size());
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        picture.Pixels[i] = rgba[i + 2];
        picture.Pixels[i + 1] = rgba[i + 1];
        picture.Pixels[i + 2] = rgba[i];
        picture.Pixels[i + 3] = 0;
    }
    return picture;
}

std::vector<uint8_t> GamePage::ClickSound() {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(kClickWave, "rb");
    if (file == nullptr)
        return bytes;
    uint8_t buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}
