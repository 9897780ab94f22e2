#include "long_options.h"

#include "cli_options.h"

#include <algorithm>
#include <utility>

namespace tessary {

namespace {

const OptionName* ShortOption(const std::vector<OptionName>& options, char letter) {
    const auto found = std::find_if(options.begin(), options.end(), [&](const OptionName& o) { return o.Short == letter; });
    return found == options.end() ? nullptr : &*found;
}

// The option `name` stands for: itself, or the one option it begins; nothing when none fits,
// which the parser then reports as unrecognized.
const OptionName* LongOption(const std::vector<OptionName>& options, const std::string& name) {
    std::vector<const OptionName*> fitting;
    for (const OptionName& option : options) {
        if (option.Long == name) return &option;
        if (option.Long.starts_with(name)) fitting.push_back(&option);
    }
    if (fitting.size() > 1) {
        std::string candidates;
        for (const OptionName* option : fitting) candidates += " '--" + option->Long + "'";
        throw UsageError("option '--" + name + "' is ambiguous; possibilities:" + candidates);
    }
    return fitting.empty() ? nullptr : fitting.front();
}

// Whether the argument after a group of short options ("-bqo") is the value of its last one.
bool ShortGroupWantsValue(const std::vector<OptionName>& options, const std::string& group) {
    for (std::size_t i = 1; i < group.size(); ++i) {
        const OptionName* option = ShortOption(options, group[i]);
        if (option && option->TakesValue) return i + 1 == group.size();  // the rest of the group is its value
    }
    return false;
}

}  // namespace

std::vector<std::string> SpellOutLongOptions(const std::vector<std::string>& arguments, const std::vector<OptionName>& options) {
    std::vector<std::string> spelled;
    bool valueNext = false;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        spelled.push_back(argument);
        if (std::exchange(valueNext, false) || optionsEnded || argument.size() < 2 || argument[0] != '-') continue;
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument[1] != '-') {
            valueNext = ShortGroupWantsValue(options, argument);
        } else {
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const OptionName* option = LongOption(options, name);
            if (!option) continue;
            spelled.back() = "--" + option->Long + (equals == std::string::npos ? "" : argument.substr(equals));
            valueNext = option->TakesValue && equals == std::string::npos;
            // "--output=" gives an empty value, which the parser would otherwise take from the
            // next argument.
            if (option->TakesValue && equals + 1 == argument.size()) {
                spelled.back().pop_back();
                spelled.emplace_back();
            }
        }
    }
    return spelled;
}

}  // namespace tessary
