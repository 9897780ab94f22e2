#pragma once

#include <string>

namespace tessary {

// ".tessary-XXXXXXXX.tmp" with eight random letters and digits: a name of its own for each
// save, short so that no legal output name is made too long by its temporary file.
std::string TemporaryFileName();

}  // namespace tessary
