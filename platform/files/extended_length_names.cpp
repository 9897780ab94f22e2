#include "extended_length_names.h"

namespace tessary {

std::wstring ExtendedLengthForm(const std::wstring& full) {
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    const bool driveRooted = full.size() >= 3 && full[1] == L':' && full[2] == L'\\' &&
                             ((full[0] >= L'A' && full[0] <= L'Z') || (full[0] >= L'a' && full[0] <= L'z'));
    return driveRooted ? L"\\\\?\\" + full : full;
}

}  // namespace tessary
