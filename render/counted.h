#pragma once

#include <cstddef>
#include <string>

namespace tessary {

// "1 layer", "12 layers": a count and the word that goes with it, for messages.
inline std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace tessary
