// The thumbnail window: the whole picture, unbevelled, stretched over a small tool window that
// stays on top in the work area's bottom-right corner.
#pragma once

#include "game/gamepicture.h"

#include <windows.h>

class ThumbnailWindow {
public:
    // closeMessage is posted to owner when the window's close box is pressed: the owner destroys
    // the window in answer, after the close notification has returned.
    ThumbnailWindow(HWND owner, UINT closeMessage);
    ~ThumbnailWindow();
    ThumbnailWindow(const ThumbnailWindow&) = delete;
    ThumbnailWindow& operator=(const ThumbnailWindow&) = delete;

    // The picture to show (not owned; null: white). A picture takes half its size and the corner.
    void SetPicture(const GamePicture* picture);
    void Show();
    HWND Handle() const { return window; }

    static void Register(HINSTANCE instance);

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void PlaceInWorkAreaCorner();
    void Paint();

    HWND window = nullptr;
    HWND owner;
    UINT closeMessage;
    const GamePicture* picture = nullptr;
};
