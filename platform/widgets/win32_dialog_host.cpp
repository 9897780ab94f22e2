#include "win32_dialog_host.h"

#include "form.h"
#include "windows_names.h"

#include <windows.h>
#include <commdlg.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace tessary::widgets {

namespace {

HWND OwnerWindow(const TForm* owner) { return owner ? owner->Widget() : nullptr; }

// "Description|pattern|Description|pattern" as the dialog's pairs of NUL-ended strings.
std::wstring SystemFilter(const std::string& filter) {
    std::wstring pairs = WideName(filter);
    for (wchar_t& c : pairs)
        if (c == L'|') c = L'\0';
    return pairs + std::wstring(2, L'\0');
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FolderHolding(const std::wstring& path) {
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

std::wstring ProgramFolder() {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return FolderHolding(path);
}

std::wstring PicturesFolder() {
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &path))) folder = path;
    ::CoTaskMemFree(path);
    return folder;
}

// The folder a dialog opens in: a name that is not an existing folder stands for the folder
// holding it. A relative name (the form's "..\Images") is taken from the program's folder, never
// the working one, which a Start menu shortcut sets elsewhere; where it names no folder there,
// and for no name, the user's Pictures folder.
std::wstring StartFolder(const std::string& initialDir) {
    if (initialDir.empty()) return PicturesFolder();
    const std::wstring name = WideName(initialDir);
    if (::PathIsRelativeW(name.c_str())) {
        const std::wstring beside = FullPathName(ProgramFolder() + L"\\" + name);
        return IsFolder(beside) ? beside : PicturesFolder();
    }
    const std::wstring full = FullPathName(name);
    return IsFolder(full) ? full : FolderHolding(full);
}

}  // namespace

// A missing input is left to the command that opens it to report. An existing output is
// replaced only after the system's own question: a slip would otherwise lose it unseen.
std::optional<std::string> Win32DialogHost::RunFileDialog(TForm* owner, const FileDialogRequest& request) {
    const std::wstring filter = SystemFilter(request.Filter), title = WideName(request.Title);
    const std::wstring folder = StartFolder(request.InitialDir), extension = WideName(request.DefaultExt);
    std::wstring name = WideName(request.FileName);
    name.resize(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = OwnerWindow(owner);
    dialog.lpstrFilter = request.Filter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    const bool save = request.Kind == FileDialogRequest::Purpose::Save;
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING | (save ? OFN_OVERWRITEPROMPT : 0);
    const bool chosen = save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
    if (!chosen) return std::nullopt;
    name.resize(name.find(L'\0'));
    return Utf8Name(name);
}

void Win32DialogHost::ShowErrorBox(TForm* owner, const std::string& caption, const std::string& text) {
    ::MessageBoxW(OwnerWindow(owner), WideName(text).c_str(), WideName(caption).c_str(), MB_OK | MB_ICONERROR);
}

void Win32DialogHost::ShowInformationBox(TForm* owner, const std::string& caption, const std::string& text) {
    ::MessageBoxW(OwnerWindow(owner), WideName(text).c_str(), WideName(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace tessary::widgets
