#pragma once

#include <string>
#include <string_view>

namespace tessary {

// What ends the folder part of a name: "/" on POSIX; on Windows also "\" and a drive's ":".
// The separator the program puts between the names it joins is the system's own.
#ifdef _WIN32
inline constexpr std::string_view kFolderSeparators = "/\\:";
inline constexpr char kFolderSeparator = '\\';
#else
inline constexpr std::string_view kFolderSeparators = "/";
inline constexpr char kFolderSeparator = '/';
#endif

// The folder part of `path` as spelled, its separator included: "", "/", "dir/", and on
// Windows "C:" or "C:\dir\".
inline std::string FolderPartOf(const std::string& path) {
    const auto separator = path.find_last_of(kFolderSeparators);
    return separator == std::string::npos ? "" : path.substr(0, separator + 1);
}

// The name part of `path` with its extension replaced: "dir/shot.0001.rla" and ".psd" give
// "shot.0001.psd"; a name that only begins with a dot keeps it whole.
inline std::string NameWithExtension(const std::string& path, const std::string& extension) {
    std::string name = path.substr(FolderPartOf(path).size());
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name + extension;
}

}  // namespace tessary
