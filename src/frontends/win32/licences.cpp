// "tilvaro.exe --licences": the notices of what is linked into the player, wherever they can be read.
#include "licences.h"

#include "game/gametexts.h"
#include "gunzip.h"
#include "resource.h"
#include "widetext.h"
#include "winfiles.h"

#include <windows.h>
#include <string>
#include <string_view>

namespace {

// The notices, kept compressed in the program.
std::string LicenceText() {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC found =
        FindResourceW(module, MAKEINTRESOURCEW(IDR_LICENCES), MAKEINTRESOURCEW(10)); // RT_RCDATA
    const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr)
        return {};
    constexpr std::size_t Limit = 4u << 20;
    return Gunzip({static_cast<const char*>(bytes), SizeofResource(module, found)}, Limit).value_or("");
}

bool WriteAll(HANDLE file, std::string_view text) {
    while (!text.empty()) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(text.size() < (1u << 20) ? text.size() : (1u << 20));
        if (!WriteFile(file, text.data(), chunk, &wrote, nullptr) || wrote == 0)
            return false;
        text.remove_prefix(wrote);
    }
    return true;
}

// A console shows UTF-16 whatever its code page, so the names in the notices read right.
bool WriteToParentConsole(std::string_view text) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    bool done = console != INVALID_HANDLE_VALUE;
    if (done) {
        // The prompt came back when the program started: a fresh line keeps the text apart from it.
        const std::wstring wide = L"\r\n" + Wide(std::string(text));
        for (std::size_t at = 0; done && at < wide.size();) {
            DWORD wrote = 0;
            const DWORD chunk = static_cast<DWORD>(wide.size() - at < 8192 ? wide.size() - at : 8192);
            done = WriteConsoleW(console, wide.data() + at, chunk, &wrote, nullptr) && wrote > 0;
            at += wrote;
        }
        CloseHandle(console);
    }
    FreeConsole();
    return done;
}

} // namespace

int WriteLicences() {
    const std::string text = LicenceText();
    if (text.empty()) {
        MessageBoxW(nullptr, Wide(GameText::ProgramDamaged).c_str(), Wide(GameText::ApplicationTitle).c_str(),
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const DWORD kind =
        output != nullptr && output != INVALID_HANDLE_VALUE ? GetFileType(output) : FILE_TYPE_UNKNOWN;
    if (kind == FILE_TYPE_DISK || kind == FILE_TYPE_PIPE)
        return WriteAll(output, text) ? 0 : 1;
    if (WriteToParentConsole(text))
        return 0;

    std::wstring path = Wide(WinFiles::ProgramPath());
    path = path.substr(0, path.find_last_of(L'\\') + 1) + L"Tilvaro licences.txt";
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool written = file != INVALID_HANDLE_VALUE && WriteAll(file, text);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!written) {
        MessageBoxW(nullptr, (L"The licences could not be written to " + path + L".").c_str(), L"Tilvaro",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    MessageBoxW(nullptr,
                (L"The licences of the parts this program is built from are in " + path + L".").c_str(),
                L"Tilvaro", MB_OK | MB_ICONINFORMATION);
    return 0;
}
