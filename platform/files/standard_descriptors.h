#pragma once

#include "native_file.h"

#include <string>

namespace tessary {

// Names that stand for a descriptor the process inherited rather than for a file to open:
// "-" (standard input or output, as `dash` says), /dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N and /proc/self/fd/N. Reusing the descriptor works where opening the name again
// would not (a socket) or would start over (a file opened for appending).
// The descriptor, or -1 when `path` names an ordinary file.
int DescriptorNamedBy(const std::string& path, int dash);

// A file of this process's own that reaches what `descriptor` reaches (0, 1 and 2 are the
// standard streams); closing it leaves the inherited one open. kNoFile when that fails, with
// the reason in LastSystemError().
NativeFile DuplicateInheritedFile(int descriptor);

constexpr int StandardInput = 0;
constexpr int StandardOutput = 1;

}  // namespace tessary
