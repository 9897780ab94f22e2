#include "file_patterns.h"

namespace tessary {

std::vector<std::string> ExpandFilePatterns(const std::vector<std::string>& names, std::vector<std::string>&) { return names; }

}  // namespace tessary
