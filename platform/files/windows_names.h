#pragma once

#include <string>

namespace tessary {

// Names are UTF-8 inside the program and UTF-16 where they meet the Windows calls. Bytes that
// are not UTF-8 become U+FFFD on the way out, as no Windows name can hold them.
std::wstring WideName(const std::string& utf8);
std::string Utf8Name(const std::wstring& wide);

// `path` made absolute, with backslashes; as given when that fails.
std::wstring FullPathName(const std::wstring& path);

// The name to give the system's file calls: `utf8` in UTF-16, or where its full name is too long
// for them, that made absolute with the prefix that lifts the limit.
std::wstring SystemFileName(const std::string& utf8);

}  // namespace tessary
