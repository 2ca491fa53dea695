/* Prints, in UTF-8, the texts of the controls of every visible top-level window of the given title,
 * one "class<TAB>x,y,w,h<TAB>text" line each (line breaks as \n) with x and y from the client area's
 * corner, after a "#client<TAB>x,y,w,h<TAB>" line for the window's own client area with x and y on
 * the screen, so a test can read what a window shows through the system's own WM_GETTEXT and find
 * it in a screenshot. */
#include <windows.h>
#include <stdio.h>

static void printUtf8(const wchar_t* text) {
    for (const wchar_t* c = text; *c; ++c) {
        if (*c == L'\r')
            continue;
        if (*c == L'\n') {
            fputs("\\n", stdout);
            continue;
        }
        char bytes[8];
        const int n = WideCharToMultiByte(CP_UTF8, 0, c, 1, bytes, sizeof bytes, NULL, NULL);
        fwrite(bytes, 1, (size_t)n, stdout);
    }
}

static BOOL CALLBACK child(HWND window, LPARAM parent) {
    wchar_t kind[64];
    wchar_t text[1024];
    RECT r;
    POINT origin = {0, 0};
    if (GetParent(window) != (HWND)parent)
        return TRUE;
    GetClassNameW(window, kind, 64);
    GetWindowTextW(window, text, 1024);
    GetWindowRect(window, &r);
    ClientToScreen((HWND)parent, &origin);
    printUtf8(kind);
    printf("\t%ld,%ld,%ld,%ld\t", r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top);
    printUtf8(text);
    putchar('\n');
    return TRUE;
}

static BOOL CALLBACK topLevel(HWND window, LPARAM wanted) {
    wchar_t title[256];
    RECT client;
    POINT origin = {0, 0};
    if (!IsWindowVisible(window) || GetWindowTextW(window, title, 256) == 0 ||
        wcscmp(title, (const wchar_t*)wanted) != 0)
        return TRUE;
    GetClientRect(window, &client);
    ClientToScreen(window, &origin);
    printf("#client\t%ld,%ld,%ld,%ld\t\n", origin.x, origin.y, client.right, client.bottom);
    EnumChildWindows(window, child, (LPARAM)window);
    return TRUE;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fputs("usage: windowtexts TITLE\n", stderr);
        return 2;
    }
    EnumWindows(topLevel, (LPARAM)argv[1]);
    return 0;
}
