#include "file_patterns.h"

#include "folder_separators.h"
#include "windows_names.h"

#include <algorithm>
#include <windows.h>

namespace tessary {

namespace {

bool IsPattern(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Sorted as a listing shows them: letter case aside first, then byte by byte.
bool ListedBefore(const std::wstring& a, const std::wstring& b) {
    const int order = ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE);
    return order == CSTR_EQUAL ? a < b : order == CSTR_LESS_THAN;
}

std::vector<std::wstring> FilesMatching(const std::string& pattern) {
    const std::wstring wide = WideName(pattern);
    const std::size_t folderEnd = wide.find_last_of(L"/\\:");
    const bool dotted = wide.compare(folderEnd == std::wstring::npos ? 0 : folderEnd + 1, 1, L".") == 0;
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (name.starts_with(L".") && !dotted) continue;
        names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end(), ListedBefore);
    return names;
}

}  // namespace

std::vector<std::string> ExpandFilePatterns(const std::vector<std::string>& names, std::vector<std::string>& unmatched) {
    std::vector<std::string> expanded;
    for (const std::string& name : names) {
        if (!IsPattern(name)) {
            expanded.push_back(name);
            continue;
        }
        const std::vector<std::wstring> matches = FilesMatching(name);
        if (matches.empty()) unmatched.push_back(name);
        for (const std::wstring& match : matches) expanded.push_back(FolderPartOf(name) + Utf8Name(match));
    }
    return expanded;
}

}  // namespace tessary
