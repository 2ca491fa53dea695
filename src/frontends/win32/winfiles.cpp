// The game's files on Windows.
#include "winfiles.h"

#include "heldfolder.h"
#include "widetext.h"

#include <windows.h>
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

std::runtime_error SystemError(const std::string& what, const std::string& path) {
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = text != nullptr ? text : L"";
    if (text != nullptr)
        LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ' ||
                               reason.back() == L'.'))
        reason.pop_back();
    return std::runtime_error(what + " " + path + (reason.empty() ? "" : ": " + Utf8(reason)));
}

// A name nobody can guess ahead: the folder is made with it or not at all.
std::wstring RandomName() {
    static const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    static uint64_t state = static_cast<uint64_t>(counter.QuadPart) ^
                            (uint64_t{GetCurrentProcessId()} << 32) ^ reinterpret_cast<uintptr_t>(&counter);
    std::wstring name = L"tilvaro-";
    for (int i = 0; i < 8; ++i) {
        // SplitMix64: every call a fresh, well-mixed value.
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        name += digits[z % 36];
    }
    return name;
}

} // namespace

WinFiles::WinFiles(std::string cardPath, std::future<CardAhead> ahead)
    : cardPath(std::move(cardPath)), ahead(std::move(ahead)) {}

std::string WinFiles::ProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return Utf8(std::wstring(buffer.data(), length));
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

CardRead WinFiles::ReadCard() {
    if (ahead.valid()) {
        CardAhead read = ahead.get();
        decodedPicture = std::move(read.picture);
        return std::move(read.card);
    }
    return ReadCardFile(cardPath.empty() ? ProgramPath() : cardPath).card;
}

std::optional<GamePicture> WinFiles::TakeDecodedPicture() {
    return std::exchange(decodedPicture, std::nullopt);
}

std::string WinFiles::CreatePrivateFolder() {
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("The temporary folder could not be created.");
    std::wstring folder(base, length);
    if (folder.back() != L'\\')
        folder += L'\\';
    // The user's temporary folder is the user's own; the new folder inherits its protection.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring candidate = folder + RandomName();
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            privateFolder = Utf8(candidate + L"\\");
            // Without its lock the folder still serves this run; only its removal after a kill is lost.
            lock = HoldFolder(candidate + L"\\");
            // A card ended by the task manager left its folder beside this one; each run names its
            // own, so without this they would pile up.
            RemoveAbandonedFolders(folder);
            return privateFolder;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            throw SystemError("Cannot create a temporary folder in", Utf8(folder));
    }
    throw std::runtime_error("Cannot create a temporary folder in " + Utf8(folder));
}

void WinFiles::WriteWholeFile(const std::string& path, const uint8_t* data, std::size_t size) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw SystemError("Cannot create file", path);
    std::size_t done = 0;
    while (done < size) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 24));
        if (!WriteFile(file, data + done, chunk, &wrote, nullptr) || wrote == 0) {
            const std::runtime_error error = SystemError("Cannot write file", path);
            CloseHandle(file);
            DeleteFileW(Wide(path).c_str());
            throw error;
        }
        done += wrote;
    }
    CloseHandle(file);
}

void WinFiles::RemoveFile(const std::string& path) {
    DeleteFileW(Wide(path).c_str());
}

void WinFiles::RemoveEmptyFolder(const std::string& path) {
    if (path == privateFolder)
        ReleaseFolder(Wide(path), std::exchange(lock, INVALID_HANDLE_VALUE));
    RemoveDirectoryW(Wide(path).c_str());
}
