#pragma once

#include "file_errors.h"

#include <string>
#include <vector>

namespace tessary::widgets {

// A form description that cannot be read or applied; the message names the line.
class EFormDescriptionError : public Exception {
public:
    EFormDescriptionError(int line, const std::string& message);
};

// One "Name = value" line. Values are numbers, 'quoted strings', identifiers, [sets] and
// (string lists); the accessors raise EFormDescriptionError when the kind does not fit.
// Texts are UTF-8.
struct Property {
    enum class Kind { Number, String, Identifier, Set, Strings };

    std::string Name;
    Kind ValueKind = Kind::Number;
    int Number = 0;
    std::string Text;                // string or identifier
    std::vector<std::string> Items;  // set members or list strings
    int Line = 0;

    int AsNumber() const;
    const std::string& AsString() const;
    const std::string& AsIdentifier() const;
    bool AsBoolean() const;
    const std::vector<std::string>& AsSet() const;
    const std::vector<std::string>& AsStrings() const;
    [[noreturn]] void RaiseBadValue(const std::string& expected) const;
};

// "object Name: Class" ... "end", with its properties and the objects it contains, in order.
struct ObjectDescription {
    std::string Name;
    std::string ClassName;
    std::vector<Property> Properties;
    std::vector<ObjectDescription> Children;
    int Line = 0;
};

ObjectDescription ParseFormDescription(const std::string& text);

}  // namespace tessary::widgets
