// The page's side of the browser front end: small JavaScript functions (pagelibrary.js) that touch
// the canvas, the DOM, the timers and Web Audio. Texts are UTF-8; pixels are RGBA rows.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// The board's canvas takes the picture's size; rect of the frame (RGBA, frameWidth x frameHeight)
// is copied onto it.
void js_board_size(int32_t width, int32_t height);
void js_board_put(const uint8_t* frame, int32_t frameWidth, int32_t frameHeight, int32_t x, int32_t y,
                  int32_t width, int32_t height);
// The whole board is painted at the next animation frame, through tv_paint_board.
void js_board_invalidate();
void js_set_busy(int busy);
void js_screen_size(int32_t* width, int32_t* height);
void js_set_timer(int running, uint32_t milliseconds);
void js_request_beat(uint32_t delay);
void js_status_text(int panel, const char* text);
void js_menu_state(int command, int enabled, int checked);
// A dialog over the game; its answer comes back through tv_answer.
void js_show_message(const char* description);
void js_greeting_texts(const char* description);
void js_show_greeting();
// pixels null: a thumbnail without a picture.
void js_thumbnail(int show, const uint8_t* pixels, int32_t width, int32_t height);
void js_hide_thumbnail();
void js_show_about();
void js_close_window();
// The card's picture as the browser decoded it, handed to the game once more (tv_decoded).
void js_hand_over_picture_again();
// Draws the numbered squares described into pixels (RGBA, width × height).
void js_draw_numbers(const char* description, uint8_t* pixels, int32_t width, int32_t height);
void js_play_wave(const char* name, const uint8_t* bytes, std::size_t size);
// A desktop event sound by its name; the page rings its own stand-in for the ones it knows.
void js_play_event(const char* name);
// The card's tune looping (play 1) or silent (play 0).
void js_tune(int play);
}
