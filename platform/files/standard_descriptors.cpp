/*
 * Maps names of inherited descriptors to their numbers by exact match or by parsing the digits
 * after a known prefix.
 */
#include "standard_descriptors.h"

#include <charconv>

namespace tessary {

int DescriptorNamedBy(const std::string& path, int dash) {
    if (path == "-") return dash;
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(prefix) || path.size() == prefix.size()) continue;
        int fd = -1;
        const char* end = path.data() + path.size();
        const auto [stop, error] = std::from_chars(path.data() + prefix.size(), end, fd);
        // The number must reach the end: "/dev/fd/3" gives 3, "/dev/fd/3x" falls through to -1.
        if (error == std::errc() && stop == end) return fd;
    }
    return -1;
}

}  // namespace tessary
