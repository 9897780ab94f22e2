#pragma once

#include <string>

namespace tessary {

// Windows file calls take names of up to 259 characters unless the name carries the "\\?\"
// prefix, which also turns off their parsing: the name must then be absolute, with
// backslashes and no "." or "..", as GetFullPathNameW makes it.

// The prefixed form of such a full name: "\\?\C:\dir\x.psd", "\\?\UNC\server\share\x.psd"
// for a share; a name already prefixed, a device name ("\\.\pipe\x") and anything not
// absolute as it is.
std::wstring ExtendedLengthForm(const std::wstring& full);

// Whether a full name is too long for the calls without the prefix.
inline bool NeedsExtendedLength(const std::wstring& full) { return full.size() >= 260; }

}  // namespace tessary
