// The object a window procedure serves, attached to its window as the window is made.
#pragma once

#include <windows.h>

enum class WindowKind { Window, Dialog };

// A window hands its object over in its creation parameters (WM_NCCREATE), a dialog in its
// initialisation's (WM_INITDIALOG); the object's handle member is set then, and the object is kept
// in the window's own slot for every later message. Null for the messages before.
template <class Owner>
Owner* AttachedOwner(HWND window, UINT message, LPARAM lParam, HWND Owner::*handle, WindowKind kind) {
    const int slot = kind == WindowKind::Dialog ? DWLP_USER : GWLP_USERDATA;
    const UINT creation = kind == WindowKind::Dialog ? WM_INITDIALOG : WM_NCCREATE;
    if (message == creation) {
        auto* owner = kind == WindowKind::Dialog
                          ? reinterpret_cast<Owner*>(lParam)
                          : static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        owner->*handle = window;
        SetWindowLongPtrW(window, slot, reinterpret_cast<LONG_PTR>(owner));
        return owner;
    }
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, slot));
}
