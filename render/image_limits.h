#pragma once

#include "file_errors.h"

#include <cstdint>
#include <string>

namespace tessary {

// The large document format (PSB) holds images of at most this many pixels on either side (a
// PSD 30,000).
constexpr std::int64_t kMaxImageSide = 300000;

// An input the converter refuses: damaged, or beyond what it can hold. The message says why.
class EInvalidImage : public Exception {
public:
    using Exception::Exception;
};

inline void CheckImageSize(std::int64_t width, std::int64_t height) {
    if (width > kMaxImageSide || height > kMaxImageSide)
        throw EInvalidImage("Image of " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels is too large: the limit is " + std::to_string(kMaxImageSide) + " x " +
                            std::to_string(kMaxImageSide) + " pixels");
}

}  // namespace tessary
