#pragma once

#include "file_errors.h"

#include <cstdint>
#include <string>

namespace tessary {

// The PSD format holds images of at most this many pixels on either side.
constexpr std::int64_t kMaxImageSide = 30000;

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
