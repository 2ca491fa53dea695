// The held private folder and the removal of those left behind.
#include "heldfolder.h"

namespace {

constexpr const wchar_t* LockName = L"tilvaro.lock";
constexpr std::size_t RandomLetters = 8;

bool IsCardFolderName(const std::wstring& name) {
    static const std::wstring prefix = L"tilvaro-";
    if (name.size() != prefix.size() + RandomLetters || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!((name[i] >= L'a' && name[i] <= L'z') || (name[i] >= L'0' && name[i] <= L'9')))
            return false;
    return true;
}

bool IsRealFolder(const WIN32_FIND_DATAW& found) {
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The folder's files go; a folder inside stays, and with it the folder itself.
void RemoveFilesIn(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            lstrcmpiW(found.cFileName, LockName) != 0)
            DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

bool RemoveWhenAbandoned(const std::wstring& folder) {
    // Opened for deletion with no sharing: that fails while the card that made it still holds it,
    // and once open nobody else can take it, so two cards starting at once never both sweep it.
    const HANDLE lock = CreateFileW((folder + LockName).c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (lock == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool plainFile =
        GetFileInformationByHandle(lock, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
    if (plainFile) {
        RemoveFilesIn(folder);
        FILE_DISPOSITION_INFO remove{TRUE};
        SetFileInformationByHandle(lock, FileDispositionInfo, &remove, sizeof remove);
    }
    CloseHandle(lock);
    return plainFile && RemoveDirectoryW(folder.c_str()) != 0;
}

} // namespace

HANDLE HoldFolder(const std::wstring& folder) {
    return CreateFileW((folder + LockName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void ReleaseFolder(const std::wstring& folder, HANDLE lock) {
    if (lock == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(lock);
    DeleteFileW((folder + LockName).c_str());
}

int RemoveAbandonedFolders(const std::wstring& base) {
    // The user's temporary folder is the user's own, closed to other users: what is named like a
    // card's folder there and is a real folder was made by a card of this user.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((base + L"tilvaro-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int removed = 0;
    do {
        if (IsRealFolder(found) && IsCardFolderName(found.cFileName) &&
            RemoveWhenAbandoned(base + found.cFileName + L"\\"))
            ++removed;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return removed;
}
