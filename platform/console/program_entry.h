#pragma once

#include <string>
#include <vector>

namespace tessary {

// A program's own main, given its arguments (without the program's name) as UTF-8 on every
// platform: the system's entry point, which each platform spells its own way, calls it.
int ProgramMain(std::vector<std::string> arguments);

}  // namespace tessary
