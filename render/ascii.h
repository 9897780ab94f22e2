#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace tessary {

// `text` with its ASCII letters in lower case, for names compared whatever their case.
inline std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace tessary
