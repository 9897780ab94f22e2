#pragma once

#include <windows.h>

namespace tessary {

// The call that makes the file layer's new files. Tests put a recorder in its place to see the
// attributes a file is made with, which Wine reports for dot-files whatever they were.
using CreateFileCall = decltype(&::CreateFileW);
extern CreateFileCall CreateNewFileCall;

}  // namespace tessary
