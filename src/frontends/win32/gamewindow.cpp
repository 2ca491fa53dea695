// The game window's life on Win32: its class, menus and status bar, the first showing, closing, and
// the window's messages handed to the game.
#include "gamewindow.h"

#include "dialogparts.h"
#include "game/gametexts.h"
#include "game/gamewindowlayout.h"
#include "greetingwindow.h"
#include "thumbnailwindow.h"
#include "widetext.h"
#include "windowowner.h"

#include <commctrl.h>
#include <exception>
#include <mmsystem.h>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t kClassName[] = L"TilvaroGame";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr int kTimer = 1;

// Fires once, after the first board has reached the screen: then the tune and the greeting.
constexpr int kBoardShownTimer = 2;
#if defined(TILVARO_END_AFTER_FIRST_PAINT)
// The benchmark build ends at the first idle after the paint, as its bare counterpart does.
constexpr UINT kBoardShownDelay = USER_TIMER_MINIMUM;
#else
constexpr UINT kBoardShownDelay = 50;
#endif

} // namespace

void TFormMain::Register(HINSTANCE instance) {
    WNDCLASSEXW kind{};
    kind.cbSize = sizeof kind;
    kind.lpfnWndProc = Proc;
    kind.hInstance = instance;
    kind.hIcon =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(100), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    kind.hIconSm =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(100), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // No background brush: the board paints every pixel of its area.
    kind.lpszClassName = kClassName;
    RegisterClassExW(&kind);
    ThumbnailWindow::Register(instance);
}

TFormMain::TFormMain(HINSTANCE instance, std::future<CardAhead> ahead)
    : instance(instance), files({}, std::move(ahead)) {
    game = std::make_unique<CardGame>(GameDevices{*this, files, sounds, clock, &mediaPlayer});
    const GameWindowLayout& layout = TheGameWindow();
    CreateMenus();
    CreateWindowExW(0, kClassName, Wide(layout.Title).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    layout.ClientWidth, layout.ClientHeight, nullptr, menuBar, instance, this);
    mediaPlayer.SetNotifyWindow(window);
    const int dpi = WindowDpi(window);
    SetClientSize(window, Scaled(layout.ClientWidth, dpi), Scaled(layout.ClientHeight, dpi));
    CreateStatusBar();
    CentreOnWorkArea();
    // The game's timer runs from the start; a tick while no game is on does nothing.
    SetTimer(window, kTimer, layout.TickMilliseconds, nullptr);
    game->FormCreate();
}

TFormMain::~TFormMain() {
    if (beatTimer != 0)
        timeKillEvent(beatTimer);
    // The companions refer to the game's pictures and to this window: they go first.
    thumbnail.reset();
    greeting.reset();
    if (window != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    game.reset();
    if (accelerators != nullptr)
        DestroyAcceleratorTable(accelerators);
}

void TFormMain::CreateMenus() {
    std::vector<ACCEL> keys;
    menuBar = CreateMenu();
    for (const Menu& menu : TheGameWindow().Menus) {
        HMENU popup = CreatePopupMenu();
        for (const MenuEntry& entry : menu.Entries) {
            if (entry.IsSeparator()) {
                AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            const UINT id = kFirstCommand + static_cast<UINT>(entry.Command);
            std::wstring label = Wide(entry.Label);
            if (entry.FunctionKey > 0) {
                label += L"\tF" + std::to_wstring(entry.FunctionKey);
                keys.push_back(
                    ACCEL{FVIRTKEY, static_cast<WORD>(VK_F1 + entry.FunctionKey - 1), static_cast<WORD>(id)});
            }
            AppendMenuW(popup, MF_STRING, id, label.c_str());
        }
        AppendMenuW(menuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), Wide(menu.Label).c_str());
    }
    accelerators = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

void TFormMain::CreateStatusBar() {
    // Placed by hand at the bottom: the control's own sizing would follow its font, not the layout.
    statusBar =
        CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN, 0,
                        0, 0, 0, window, nullptr, instance, nullptr);
    ScaleStatusBar();
}

void TFormMain::ScaleStatusBar() {
    const int dpi = WindowDpi(window);
    const GameWindowLayout& layout = TheGameWindow();
    statusHeight = Scaled(layout.StatusBarHeight, dpi);
    int edges[3] = {};
    int right = 0;
    for (int i = 0; i < 3; ++i)
        edges[i] = right += Scaled(layout.PanelWidths[i], dpi);
    SendMessageW(statusBar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
    LayOutStatusBar();
}

void TFormMain::LayOutStatusBar() {
    if (statusBar == nullptr)
        return;
    RECT client{};
    GetClientRect(window, &client);
    MoveWindow(statusBar, 0, client.bottom - statusHeight, client.right, statusHeight, TRUE);
}

RECT TFormMain::BoardArea() const {
    RECT client{};
    GetClientRect(window, &client);
    client.bottom = std::max<LONG>(0, client.bottom - statusHeight);
    return client;
}

void TFormMain::Show(int command) {
    showCommand = command;
    // As a form's show event runs before the form is on screen: the window then comes up once, at
    // the picture's size with the board drawn, instead of coming up empty and changing its size.
    FirstShow();
    EnsureVisible();
}

void TFormMain::EnsureVisible() {
    if (IsWindowVisible(window))
        return;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
}

HWND TFormMain::Greeting() const {
    return greeting ? greeting->Handle() : nullptr;
}

bool TFormMain::TranslateAccelerators(MSG& msg) {
    // Only keys meant for the game window: F2 in the greeting window scrambles nothing.
    if (msg.hwnd != window && GetAncestor(msg.hwnd, GA_ROOT) != window)
        return false;
    return TranslateAcceleratorW(window, accelerators, &msg) != 0;
}

void TFormMain::FirstShow() {
    if (!game->FirstShowToCome())
        return;
    const bool boardReady = game->FormShow();
    // A card that ended without a board keeps no decoded picture.
    files.TakeDecodedPicture();
    if (!boardReady)
        return;
    EnsureVisible();
    // The tune and the greeting wait until the message loop has been idle once: only then has the
    // board surely reached the screen (Wine, for one, hands a window's pixels to the display then).
    // Opening the sequencer takes the processor for a while; the short wait lets the display draw
    // the board first.
    SetTimer(window, kBoardShownTimer, kBoardShownDelay, nullptr);
}

LRESULT CALLBACK TFormMain::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = AttachedOwner(window, message, lParam, &TFormMain::window, WindowKind::Window);
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // An error no rule caught is shown as the application's own; that message ends there and the
    // program goes on.
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (const std::exception& e) {
        self->ShowApplicationError(e.what());
    } catch (...) {
        self->ShowApplicationError(GameText::UnknownError);
    }
    return 0;
}

LRESULT TFormMain::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kThumbnailClosed:
        game->ThumbnailClosed();
        return 0;
    case kBeat:
        // Only the latest request's beat counts: one replaced while its message waited is dropped.
        if (static_cast<uint64_t>(wParam) == beatRequest) {
            beatTimer = 0;
            game->Beat();
        }
        return 0;
    case MM_MCINOTIFY:
        mediaPlayer.Notified();
        return 0;
    case WM_COMMAND:
        if (lParam == 0) {
            OnCommand(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == kTimer) {
            game->TimerTimer();
        } else if (wParam == kBoardShownTimer) {
            KillTimer(window, kBoardShownTimer);
#if defined(TILVARO_END_AFTER_FIRST_PAINT)
            // The start-up benchmark's build: its run ends once the first board is on screen.
            game->FormClose();
            DestroyWindow(window);
            return 0;
#endif
            game->BoardShown();
        }
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(wParam, lParam);
        return 0;
    case WM_KEYUP:
        OnKeyUp(wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // Which button and which modifier keys do not matter.
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        SetFocus(window);
        game->FormMouseDown(x, y);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            game->FocusLost();
        else
            game->FocusGained();
        break;
    case WM_SETCURSOR:
        if (busy && LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
        LayOutStatusBar();
        return 0;
    case WM_DPICHANGED: {
        // Moved to a screen of another scaling: the status bar follows it, the board keeps its pixels.
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ScaleStatusBar();
        if (game->Picture())
            FitWindowToPicture(game->Picture()->Width, game->Picture()->Height);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_CLOSE:
        if (game->FormCloseQuery()) {
            game->FormClose();
            DestroyWindow(window);
        }
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Ended from outside: no question, the unpacked files go as at any exit.
        if (wParam)
            game->FormClose();
        return 0;
    case WM_DESTROY:
        KillTimer(window, kTimer);
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY: {
        const HWND self = window;
        window = nullptr;
        return DefWindowProcW(self, message, wParam, lParam);
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TFormMain::OnCommand(int id) {
    const int command = id - kFirstCommand;
    if (command >= static_cast<int>(GameCommand::Scramble) && command <= static_cast<int>(GameCommand::About))
        game->Command(static_cast<GameCommand>(command));
}

void TFormMain::OnKeyUp(WPARAM key) {
    for (const auto& [virtualKey, arrow] :
         {std::pair{VK_LEFT, ArrowKey::Left}, std::pair{VK_UP, ArrowKey::Up},
          std::pair{VK_RIGHT, ArrowKey::Right}, std::pair{VK_DOWN, ArrowKey::Down}})
        if (key == static_cast<WPARAM>(virtualKey))
            arrowHeld[static_cast<int>(arrow)] = false;
}

void TFormMain::OnKeyDown(WPARAM key, LPARAM flags) {
    ArrowKey arrow;
    switch (key) {
    case VK_LEFT:
        arrow = ArrowKey::Left;
        break;
    case VK_UP:
        arrow = ArrowKey::Up;
        break;
    case VK_RIGHT:
        arrow = ArrowKey::Right;
        break;
    case VK_DOWN:
        arrow = ArrowKey::Down;
        break;
    default:
        return;
    }
    // The message's time is the system's tick when the key was pressed. Bit 30 marks a held key's
    // repeat, but Wine sets it for a fresh press too when the key's last release still waited in the
    // queue behind a slide; a press that follows a release seen here is never a repeat.
    const bool repeat = (flags & (1 << 30)) != 0 && arrowHeld[static_cast<int>(arrow)];
    arrowHeld[static_cast<int>(arrow)] = true;
    game->FormKeyDown(arrow, static_cast<uint32_t>(GetMessageTime()), repeat);
}
