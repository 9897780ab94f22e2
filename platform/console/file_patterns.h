#pragma once

#include <string>
#include <vector>

namespace tessary {

// What input names a shell would have made of `names`. On POSIX the shell has expanded them
// already and they stay as given. On Windows no shell expands "*" and "?", so a name holding
// them becomes the files it matches in its folder, sorted, hidden files (a leading dot) only
// when the pattern asks for them; a pattern that matches nothing goes to `unmatched`.
std::vector<std::string> ExpandFilePatterns(const std::vector<std::string>& names, std::vector<std::string>& unmatched);

}  // namespace tessary
