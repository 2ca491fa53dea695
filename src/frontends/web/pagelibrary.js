// The functions the game's C++ calls on the page (pagelibrary.h): each hands its arguments, as
// JavaScript values, to the page's own object (page.js), which touches the DOM.
mergeInto(LibraryManager.library, {
  js_board_size: function (width, height) { Module.tilvaroPage.boardSize(width, height); },
  js_board_put: function (frame, frameWidth, frameHeight, x, y, width, height) {
    Module.tilvaroPage.boardPut(HEAPU8, frame, frameWidth, frameHeight, x, y, width, height);
  },
  js_board_invalidate: function () { Module.tilvaroPage.invalidateBoard(); },
  js_set_busy: function (busy) { Module.tilvaroPage.setBusy(busy !== 0); },
  js_screen_size: function (width, height) {
    const size = Module.tilvaroPage.screenSize();
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
  },
  js_set_timer: function (running, milliseconds) { Module.tilvaroPage.setTimer(running !== 0, milliseconds); },
  js_request_beat: function (delay) { Module.tilvaroPage.requestBeat(delay >>> 0); },
  js_status_text: function (panel, text) { Module.tilvaroPage.statusText(panel, UTF8ToString(text)); },
  js_menu_state: function (command, enabled, checked) {
    Module.tilvaroPage.menuState(command, enabled !== 0, checked !== 0);
  },
  js_show_message: function (description) { Module.tilvaroPage.showMessage(JSON.parse(UTF8ToString(description))); },
  js_greeting_texts: function (description) { Module.tilvaroPage.greetingTexts(JSON.parse(UTF8ToString(description))); },
  js_show_greeting: function () { Module.tilvaroPage.showGreeting(); },
  js_thumbnail: function (show, pixels, width, height) {
    const rgba = pixels ? HEAPU8.slice(pixels, pixels + width * height * 4) : null;
    Module.tilvaroPage.thumbnail(show !== 0, rgba, width, height);
  },
  js_hide_thumbnail: function () { Module.tilvaroPage.hideThumbnail(); },
  js_show_about: function () { Module.tilvaroPage.showAbout(); },
  js_close_window: function () { Module.tilvaroPage.closeWindow(); },
  js_hand_over_picture_again: function () { Module.tilvaroPage.handOverPictureAgain(); },
  js_draw_numbers: function (description, pixels, width, height) {
    const rgba = Module.tilvaroPage.drawNumbers(JSON.parse(UTF8ToString(description)), width, height);
    HEAPU8.set(rgba, pixels);
  },
  js_play_wave: function (name, bytes, size) {
    Module.tilvaroPage.playWave(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
  },
  js_play_event: function (name) { Module.tilvaroPage.playEvent(UTF8ToString(name)); },
  js_tune: function (play) { Module.tilvaroPage.tune(play !== 0); },
});
