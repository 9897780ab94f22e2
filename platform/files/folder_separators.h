#pragma once

#include <string_view>

namespace tessary {

// What ends the folder part of a name: "/" on POSIX; on Windows also "\" and a drive's ":".
#ifdef _WIN32
inline constexpr std::string_view kFolderSeparators = "/\\:";
#else
inline constexpr std::string_view kFolderSeparators = "/";
#endif

}  // namespace tessary
