// The Windows program: a game window for the card at the end of this very file, and its greeting.
#include "game/cardread.h"
#include "game/gametexts.h"
#include "gamewindow.h"
#include "licences.h"
#include "playermark.h"
#include "wicpicture.h"
#include "widetext.h"
#include "winfiles.h"

#include <windows.h>
#include <commctrl.h>
#include <future>
#include <objbase.h>
#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const bool licences = argv != nullptr && argc == 2 && lstrcmpW(argv[1], L"--licences") == 0;
    LocalFree(argv);
    // The notices of the runtime linked into the program, which they ask to be reproduced with it.
    if (licences)
        return WriteLicences();
    if (!PlayerMarkIntact()) {
        MessageBoxW(nullptr, Wide(GameText::ProgramDamaged).c_str(), Wide(GameText::ApplicationTitle).c_str(),
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    // The card is read and its picture decoded on a thread of its own while the window is built.
    std::future<CardAhead> ahead = std::async(std::launch::async, [path = WinFiles::ProgramPath()] {
        return ReadCardFile(path, DecodeWindowsPicture);
    });
    // The picture decoders are COM objects; this thread is the window thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    TFormMain::Register(instance);
    {
        TFormMain FormMain(instance, std::move(ahead));
        FormMain.Show(showCommand);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (FormMain.TranslateAccelerators(msg))
                continue;
            if (HWND greeting = FormMain.Greeting(); greeting != nullptr && IsDialogMessageW(greeting, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}
