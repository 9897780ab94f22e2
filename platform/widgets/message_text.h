#pragma once

#include <cctype>
#include <string>

namespace tessary::widgets {

// A reason or a warning on a line of its own in a box begins as a sentence: "it is open in
// another program" reads "It is open in another program" there.
inline std::string SentenceCase(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace tessary::widgets
