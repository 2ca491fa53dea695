// The floor the Windows player's start-up is measured against: a bare Win32 window with the player's
// three menus, a three-panel status bar and a client area of the given size painted from a 32-bit
// picture (a checker pattern) through a DIB, as the player paints its board.
// Usage: bare_window.exe [WIDTH HEIGHT [end]]; with "end" the program ends once its first paint is on
// screen (once its message loop has gone idle after it), as the player's start-up benchmark build does.
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <cwchar>
#include <vector>

namespace {

int width = 640;
int height = 480;
bool endAfterFirstPaint = false;
constexpr UINT_PTR kEndTimer = 1;
std::vector<uint32_t> pixels;
HWND statusBar;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
        EndPaint(window, &ps);
        if (endAfterFirstPaint)
            SetTimer(window, kEndTimer, USER_TIMER_MINIMUM, nullptr);
        return 0;
    }
    case WM_TIMER:
        DestroyWindow(window);
        return 0;
    case WM_SIZE: {
        RECT client;
        GetClientRect(window, &client);
        MoveWindow(statusBar, 0, client.bottom - 19, client.right, 19, TRUE);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    if (__argc >= 3) {
        width = static_cast<int>(std::wcstol(__wargv[1], nullptr, 10));
        height = static_cast<int>(std::wcstol(__wargv[2], nullptr, 10));
        endAfterFirstPaint = __argc == 4 && std::wcscmp(__wargv[3], L"end") == 0;
    }
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = ((x / 32 + y / 32) % 2) ? 0x00C08080 : 0x00FF80FF;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = Proc;
    kind.hInstance = instance;
    kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    kind.lpszClassName = L"BareWindow";
    RegisterClassExW(&kind);

    HMENU bar = CreateMenu();
    for (const wchar_t* name : {L"&Game", L"&Options", L"&Help"}) {
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, 1, L"&Item");
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), name);
    }
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT outer{0, 0, width, height + 19};
    AdjustWindowRectEx(&outer, style, TRUE, 0);
    HWND window =
        CreateWindowExW(0, L"BareWindow", L"Bare window", style, CW_USEDEFAULT, CW_USEDEFAULT,
                        outer.right - outer.left, outer.bottom - outer.top, nullptr, bar, instance, nullptr);
    statusBar =
        CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN, 0,
                        0, 0, 0, window, nullptr, instance, nullptr);
    int edges[3] = {175, 325, 525};
    SendMessageW(statusBar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
    SendMessageW(window, WM_SIZE, 0, 0);
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
