// The browser card's entry points: the calls pagelibrary.js makes into the game. The page starts
// by handing over the card it carries, has the card's picture and the stone texture decoded by the
// browser, then starts the game; from then on every event of the page comes here.
#include "card/base64.h"
#include "card/picturebounds.h"
#include "game/gametexts.h"
#include "gamepage.h"
#include "pagelibrary.h"
#include "pagetexts.h"

#include <algorithm>
#include <cstdio>
#include <emscripten.h>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kStoneBitmap = "/resources/stone.bmp";

std::unique_ptr<GamePage> page;
std::string window;
std::vector<uint8_t> stoneBytes;

// The pictures the browser is decoding: the card's (0) and the stone texture (1). The page writes
// the decoded pixels straight into them.
std::optional<GamePicture> decoding[2];

// The browser gives RGBA; the game keeps blue, green, red and an unused byte.
void RgbaToGameOrder(GamePicture& picture) {
    uint8_t* p = picture.Pixels.data();
    uint8_t* const end = p + picture.Pixels.size();
    for (; p != end; p += 4) {
        const uint8_t red = p[0];
        p[0] = p[2];
        p[2] = red;
        p[3] = 0;
    }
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

// The card as the page carries it, in base64 (ASCII; length bytes at text): decoded, written where
// the card reader reads it, then read. Text that is not base64 leaves no card to read.
EMSCRIPTEN_KEEPALIVE void tv_load_card(const char* text, std::size_t length) {
    page = std::make_unique<GamePage>();
    const std::optional<std::vector<uint8_t>> bytes = base64Decode(std::string_view(text, length));
    if (bytes) {
        if (std::FILE* file = std::fopen(kPageCardPath, "wb")) {
            const bool written = bytes->empty() || std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
            std::fclose(file);
            if (!written)
                std::remove(kPageCardPath);
        }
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

// Room for the decoded pixels (RGBA, width x height) of the card's picture (which 0) or the stone
// texture (1), where the page writes them; null for a size beyond the player's bounds.
EMSCRIPTEN_KEEPALIVE uint8_t* tv_decoded_pixels(int which, int32_t width, int32_t height) {
    std::optional<GamePicture>& picture = decoding[which == 0 ? 0 : 1];
    picture.reset();
    if (!PictureWithinBounds(static_cast<uint64_t>(std::max(0, width)), static_cast<uint64_t>(std::max(0, height))))
        return nullptr;
    try {
        picture = GamePicture{width, height, {}};
        picture->Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    } catch (const std::bad_alloc&) {
        picture.reset();
        return nullptr;
    }
    return picture->Pixels.data();
}

// The pixels are written (decoded true), or the browser could not decode the picture.
EMSCRIPTEN_KEEPALIVE void tv_decoded(int which, int decoded) {
    std::optional<GamePicture> picture = std::move(decoding[which == 0 ? 0 : 1]);
    decoding[which == 0 ? 0 : 1].reset();
    if (!decoded)
        picture.reset();
    if (picture)
        RgbaToGameOrder(*picture);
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
    Guarded([] { page->PaintIfDue(); });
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
