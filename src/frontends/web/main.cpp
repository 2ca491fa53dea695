// The browser card's entry points: the calls pagelibrary.js makes into the game. The page starts
// by handing over the card it carries, has the card's picture and the stone texture decoded by the
// browser, then starts the game; from then on every event of the page comes here.
#include "game/gametexts.h"
#include "gamepage.h"
#include "pagelibrary.h"
#include "pagetexts.h"

#include <cstdio>
#include <emscripten.h>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kStoneBitmap = "/resources/stone.bmp";

std::unique_ptr<GamePage> page;
std::string window;
std::vector<uint8_t> stoneBytes;

GamePicture PictureFromRgba(const uint8_t* rgba, int32_t width, int32_t height) {
    GamePicture picture{width, height, {}};
    picture.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i + 3 < picture.Pixels.size(); i += 4) {
        picture.Pixels[i] = rgba[i + 2];
        picture.Pixels[i + 1] = rgba[i + 1];
        picture.Pixels[i + 2] = rgba[i];
        picture.Pixels[i + 3] = 0;
    }
    return picture;
}

// What escapes the game's rules is the application's own error, shown as on the desktop; the page
// goes on.
template <typename Call> void Guarded(Call call) {
    try {
        call();
    } catch (const std::exception& e) {
        js_show_message(MessageDescription(ApplicationErrorMessage(e.what()), false).c_str());
    } catch (...) {
        js_show_message(MessageDescription(ApplicationErrorMessage(GameText::UnknownError), false).c_str());
    }
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tv_window() {
    window = WindowDescription();
    return window.c_str();
}

// The card's bytes, as the page carries them: written where the card reader reads them, then read.
EMSCRIPTEN_KEEPALIVE void tv_load_card(const uint8_t* bytes, std::size_t size) {
    page = std::make_unique<GamePage>();
    if (std::FILE* file = std::fopen(kPageCardPath, "wb")) {
        const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
        std::fclose(file);
        if (!written)
            std::remove(kPageCardPath);
    }
    page->Files().ReadAhead();
}

// The picture the browser is to decode: its bytes (null when there is none, or when the player's own
// header check refused it, so the browser's decoder never sees a forged size) and whether it is a BMP.
EMSCRIPTEN_KEEPALIVE const uint8_t* tv_picture_bytes() {
    const CardRead& card = page->Files().Ahead();
    if (!card.pictureDecodable)
        return nullptr;
    return card.picture.bytes.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t tv_picture_size() {
    return tv_picture_bytes() != nullptr ? page->Files().Ahead().picture.bytes.size() : 0;
}

EMSCRIPTEN_KEEPALIVE int tv_picture_is_bmp() {
    return page->Files().Ahead().pictureKind() == CardPictureKind::Bmp ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* tv_stone_bytes() {
    if (stoneBytes.empty()) {
        if (std::FILE* file = std::fopen(kStoneBitmap, "rb")) {
            uint8_t buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                stoneBytes.insert(stoneBytes.end(), buffer, buffer + n);
            std::fclose(file);
        }
    }
    return stoneBytes.empty() ? nullptr : stoneBytes.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t tv_stone_size() {
    return stoneBytes.size();
}

// Decoded pixels (RGBA) for the card's picture (which 0) or the stone texture (1); null pixels:
// the browser could not decode it.
EMSCRIPTEN_KEEPALIVE void tv_decoded(int which, const uint8_t* rgba, int32_t width, int32_t height) {
    std::optional<GamePicture> picture;
    if (rgba != nullptr && width > 0 && height > 0)
        picture = PictureFromRgba(rgba, width, height);
    if (which == 0)
        page->Files().SetDecodedPicture(std::move(picture));
    else
        page->SetStone(std::move(picture));
}

EMSCRIPTEN_KEEPALIVE int tv_start() {
    bool ready = false;
    Guarded([&] { ready = page->Start(); });
    return ready ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void tv_board_shown() {
    Guarded([] { page->Game().BoardShown(); });
}

EMSCRIPTEN_KEEPALIVE void tv_paint_board() {
    Guarded([] { page->PaintAll(); });
}

EMSCRIPTEN_KEEPALIVE void tv_key(int arrow, uint32_t pressed, int repeat) {
    Guarded([=] { page->Game().FormKeyDown(static_cast<ArrowKey>(arrow), pressed, repeat != 0); });
}

EMSCRIPTEN_KEEPALIVE void tv_mouse(int32_t x, int32_t y) {
    Guarded([=] { page->Game().FormMouseDown(x, y); });
}

EMSCRIPTEN_KEEPALIVE void tv_command(int command) {
    Guarded([=] { page->Game().Command(static_cast<GameCommand>(command)); });
}

EMSCRIPTEN_KEEPALIVE void tv_thumbnail_closed() {
    Guarded([] { page->Game().ThumbnailClosed(); });
}

EMSCRIPTEN_KEEPALIVE void tv_focus(int gained) {
    Guarded([=] {
        if (gained)
            page->Game().FocusGained();
        else
            page->Game().FocusLost();
    });
}

EMSCRIPTEN_KEEPALIVE void tv_timer() {
    Guarded([] { page->Game().TimerTimer(); });
}

EMSCRIPTEN_KEEPALIVE void tv_beat() {
    Guarded([] { page->Game().Beat(); });
}

EMSCRIPTEN_KEEPALIVE void tv_answer(int answer) {
    Guarded([=] { page->Game().MessageAnswered(static_cast<MessageAnswer>(answer)); });
}

// True when the game has ended and the page may show it so.
EMSCRIPTEN_KEEPALIVE int tv_close() {
    bool closed = false;
    Guarded([&] { closed = page->Close(); });
    return closed ? 1 : 0;
}

} // extern "C"
