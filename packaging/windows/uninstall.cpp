// Uninstall.exe: runs the uninstaller that lies beside it, Uninstall.dat, from a copy in a
// temporary folder, waits for it and ends with its exit status, so that "Uninstall.exe /S"
// returns once the installation is gone, or has failed. (An NSIS uninstaller run directly
// starts such a copy of itself and returns at once.) Windows cannot delete a running program:
// the uninstaller moves this one out of the installation folder, into the temporary folder.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

namespace {

// NSIS's status for an uninstallation its script gave up.
constexpr DWORD kFailed = 2;

std::wstring own_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring folder_of(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

// A new folder for this run alone in the user's temporary folder, or "" with the error set.
std::wstring make_temporary_folder() {
    wchar_t base[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, base) == 0) return {};
    for (unsigned attempt = 0;; ++attempt) {
        std::wstring folder = std::wstring(base) + L"Tessary-uninstall-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(attempt);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
}

// The command line after the program's own name, as it was given.
std::wstring given_arguments() {
    const wchar_t* rest = GetCommandLineW();
    for (bool quoted = false; *rest && (quoted || (*rest != L' ' && *rest != L'\t')); ++rest) {
        if (*rest == L'"') quoted = !quoted;
    }
    while (*rest == L' ' || *rest == L'\t') ++rest;
    return rest;
}

bool silent() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    bool found = false;
    for (int i = 1; arguments && i < count; ++i) found = found || std::wstring(arguments[i]) == L"/S";
    LocalFree(arguments);
    return found;
}

DWORD fail(const wchar_t* what) {
    DWORD error = GetLastError();
    if (!silent()) {
        wchar_t* reason = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&reason), 0, nullptr);
        std::wstring text = std::wstring(what) + L"\n" + (reason ? reason : L"");
        LocalFree(reason);
        MessageBoxW(nullptr, text.c_str(), L"Tessary uninstaller", MB_OK | MB_ICONSTOP);
    }
    return kFailed;
}

// Deletes PATH, or where it is still in use, when Windows next starts (for administrators).
void remove_now_or_later(const std::wstring& path, bool folder) {
    if (!(folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())) &&
        GetLastError() != ERROR_FILE_NOT_FOUND) {
        MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::wstring installation = folder_of(own_path());
    std::wstring temporary = make_temporary_folder();
    if (temporary.empty()) return fail(L"Cannot make a temporary folder for the uninstaller.");
    std::wstring copy = temporary + L"\\uninstaller.exe";
    if (!CopyFileW((installation + L"\\Uninstall.dat").c_str(), copy.c_str(), TRUE)) {
        DWORD error = GetLastError();
        RemoveDirectoryW(temporary.c_str());
        SetLastError(error);
        return fail((L"Cannot copy the uninstaller, " + installation + L"\\Uninstall.dat.").c_str());
    }
    // Neither the installation folder nor this run's own may be a working folder when they go.
    SetCurrentDirectoryW((temporary + L"\\..").c_str());

    // Started the way Explorer starts a program, so that Windows asks for the administrator
    // rights that the uninstaller of an installation for everyone requests.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::wstring parameters = given_arguments() + L" _?=" + installation;
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    start.lpFile = copy.c_str();
    start.lpParameters = parameters.c_str();
    start.lpDirectory = temporary.c_str();
    start.nShow = SW_SHOWNORMAL;
    DWORD status = kFailed;
    if (!ShellExecuteExW(&start) || !start.hProcess) {
        status = fail(L"Cannot start the uninstaller.");
    } else {
        WaitForSingleObject(start.hProcess, INFINITE);
        GetExitCodeProcess(start.hProcess, &status);
        CloseHandle(start.hProcess);
    }

    remove_now_or_later(copy, false);
    // This program's own file, where the uninstaller moved it.
    remove_now_or_later(temporary + L"\\Uninstall.exe", false);
    remove_now_or_later(temporary, true);
    return static_cast<int>(status);
}
