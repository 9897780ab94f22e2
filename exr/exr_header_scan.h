#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessary {

// What the headers of an OpenEXR file say before the library reads them: each attribute is a
// name and a type, both ending in NUL, a little-endian length, then the value; a header ends
// with an empty name, a multi-part file's list of headers with an empty header.
struct ExrHeaderScan {
    // Where the headers are damaged (an attribute that runs past the end of the file, which the
    // library would allocate before finding out), or "".
    std::string Damage;
    // The most pixels of a display or data window, and the widest data window.
    std::uint64_t LargestWindow = 0;
    std::int64_t WidestDataWindow = 0;
};

ExrHeaderScan ScanExrHeaders(const std::uint8_t* bytes, std::size_t size);

}  // namespace tessary
