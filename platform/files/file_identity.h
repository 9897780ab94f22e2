#pragma once

#include <string>

namespace tessary {

// True when both names lead to one existing file (the same device and inode), whatever their
// spelling, folders or links.
bool AreSameFile(const std::string& a, const std::string& b);

// What tells two outputs apart: one existing file, or one place in the file system, has one
// key however it is spelled ("x.psd", "./x.psd", "dir/../x.psd", through a linked folder).
std::string OutputKey(const std::string& path);

}  // namespace tessary
