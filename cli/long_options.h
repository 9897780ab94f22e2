#pragma once

#include <string>
#include <vector>

namespace tessary {

// An option as the command line spells it: its long name without the dashes, its one-letter
// name (0 for none), and whether it takes a value.
struct OptionName {
    std::string Long;
    char Short = 0;
    bool TakesValue = false;
};

// The arguments with every unambiguous prefix of a long option spelled out ("--out=x" becomes
// "--output=x"), as getopt_long accepts them. Values of options and everything after "--" stay
// as they are; an empty value ("--output=") becomes an argument of its own. A prefix that fits several options raises UsageError naming them.
std::vector<std::string> SpellOutLongOptions(const std::vector<std::string>& arguments, const std::vector<OptionName>& options);

}  // namespace tessary
