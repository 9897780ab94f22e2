#pragma once

#include "file_errors.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tessary::widgets {

// A form description that cannot be read or applied; the message names the line.
class EFormDescriptionError : public Exception {
public:
    EFormDescriptionError(int line, const QString& message);
};

// One "Name = value" line. Values are numbers, 'quoted strings', identifiers, [sets] and
// (string lists); the accessors raise EFormDescriptionError when the kind does not fit.
struct Property {
    enum class Kind { Number, String, Identifier, Set, Strings };

    QString Name;
    Kind ValueKind = Kind::Number;
    int Number = 0;
    QString Text;       // string or identifier
    QStringList Items;  // set members or list strings
    int Line = 0;

    int AsNumber() const;
    QString AsString() const;
    QString AsIdentifier() const;
    bool AsBoolean() const;
    QStringList AsSet() const;
    QStringList AsStrings() const;
    [[noreturn]] void RaiseBadValue(const QString& expected) const;
};

// "object Name: Class" ... "end", with its properties and the objects it contains, in order.
struct ObjectDescription {
    QString Name;
    QString ClassName;
    std::vector<Property> Properties;
    std::vector<ObjectDescription> Children;
    int Line = 0;
};

ObjectDescription ParseFormDescription(const QString& text);

}  // namespace tessary::widgets
