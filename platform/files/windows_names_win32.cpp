/*
 * Converts names between UTF-8 and UTF-16 and prepares them for the system's file calls, asking
 * Windows for the needed length first and then filling a string of that size. SystemFileName
 * chains WideName and FullPathName, but uses the absolute name only when it is too long.
 */
#include "windows_names.h"

#include "extended_length_names.h"

#include <windows.h>

namespace tessary {

std::wstring WideName(const std::string& utf8) {
    // The conversion call fails on a length of zero, so empty input is answered here.
    if (utf8.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8Name(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring FullPathName(const std::wstring& path) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    // The first call counts the terminating NUL and this one does not: for C:\a they give 5 and 4,
    // so resize drops the spare character.
    full.resize(::GetFullPathNameW(path.c_str(), length, full.data(), nullptr));
    return full;
}

std::wstring SystemFileName(const std::string& utf8) {
    const std::wstring wide = WideName(utf8);
    const std::wstring full = FullPathName(wide);
    // Short names stay as the user gave them, so that devices such as NUL keep their meaning.
    return NeedsExtendedLength(full) ? ExtendedLengthForm(full) : wide;
}

}  // namespace tessary
