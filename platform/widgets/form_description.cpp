#include "form_description.h"

#include <QRegularExpression>

namespace tessary::widgets {

EFormDescriptionError::EFormDescriptionError(int line, const QString& message)
    : Exception(QStringLiteral("Form description, line %1: %2").arg(line).arg(message).toStdString()) {}

int Property::AsNumber() const {
    if (ValueKind != Kind::Number) RaiseBadValue(QStringLiteral("a number"));
    return Number;
}

QString Property::AsString() const {
    if (ValueKind != Kind::String) RaiseBadValue(QStringLiteral("a quoted string"));
    return Text;
}

QString Property::AsIdentifier() const {
    if (ValueKind != Kind::Identifier) RaiseBadValue(QStringLiteral("an identifier"));
    return Text;
}

bool Property::AsBoolean() const {
    const QString word = AsIdentifier();
    if (word == QLatin1String("True")) return true;
    if (word == QLatin1String("False")) return false;
    RaiseBadValue(QStringLiteral("True or False"));
}

QStringList Property::AsSet() const {
    if (ValueKind != Kind::Set) RaiseBadValue(QStringLiteral("a [set]"));
    return Items;
}

QStringList Property::AsStrings() const {
    if (ValueKind != Kind::Strings) RaiseBadValue(QStringLiteral("a (list of strings)"));
    return Items;
}

void Property::RaiseBadValue(const QString& expected) const {
    throw EFormDescriptionError(Line, QStringLiteral("%1 takes %2").arg(Name, expected));
}

namespace {

// Reads 'quoted' strings, a doubled quote standing for one, until the text runs out.
QStringList ReadQuotedStrings(const QString& text, int line) {
    QStringList strings;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        if (text[i] != QLatin1Char('\'')) throw EFormDescriptionError(line, QStringLiteral("expected a quoted string"));
        QString value;
        for (++i;; ++i) {
            if (i >= text.size()) throw EFormDescriptionError(line, QStringLiteral("unterminated string"));
            if (text[i] == QLatin1Char('\'')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\'')) {
                    value += QLatin1Char('\'');
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            value += text[i];
        }
        strings << value;
    }
    return strings;
}

Property ReadValue(const QString& name, const QString& value, int line) {
    Property property;
    property.Name = name;
    property.Line = line;
    static const QRegularExpression number(QStringLiteral("^-?\\d+$"));
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_]\\w*$"));
    if (number.match(value).hasMatch()) {
        property.ValueKind = Property::Kind::Number;
        property.Number = value.toInt();
    } else if (value.startsWith(QLatin1Char('\''))) {
        const QStringList strings = ReadQuotedStrings(value, line);
        if (strings.size() != 1) throw EFormDescriptionError(line, QStringLiteral("expected one string"));
        property.ValueKind = Property::Kind::String;
        property.Text = strings.front();
    } else if (identifier.match(value).hasMatch()) {
        property.ValueKind = Property::Kind::Identifier;
        property.Text = value;
    } else if (value.startsWith(QLatin1Char('[')) && value.endsWith(QLatin1Char(']'))) {
        property.ValueKind = Property::Kind::Set;
        for (const QString& member : value.mid(1, value.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts))
            property.Items << member.trimmed();
    } else if (value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')'))) {
        property.ValueKind = Property::Kind::Strings;
        property.Items = ReadQuotedStrings(value.mid(1, value.size() - 2), line);
    } else {
        throw EFormDescriptionError(line, QStringLiteral("cannot read the value of %1").arg(name));
    }
    return property;
}

}  // namespace

ObjectDescription ParseFormDescription(const QString& text) {
    static const QRegularExpression objectLine(QStringLiteral("^object\\s+(\\w+)\\s*:\\s*(\\w+)$"));
    static const QRegularExpression propertyLine(QStringLiteral("^([\\w.]+)\\s*=\\s*(.*)$"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    std::vector<ObjectDescription> open;  // the objects not yet ended, outermost first
    ObjectDescription root;
    bool haveRoot = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i + 1);
        const QString content = lines[i].trimmed();
        if (content.isEmpty() || content.startsWith(QLatin1Char('#'))) continue;
        if (const auto match = objectLine.match(content); match.hasMatch()) {
            if (open.empty() && haveRoot) throw EFormDescriptionError(line, QStringLiteral("a second top-level object"));
            ObjectDescription object;
            object.Name = match.captured(1);
            object.ClassName = match.captured(2);
            object.Line = line;
            open.push_back(std::move(object));
        } else if (content == QLatin1String("end")) {
            if (open.empty()) throw EFormDescriptionError(line, QStringLiteral("end without object"));
            ObjectDescription finished = std::move(open.back());
            open.pop_back();
            if (open.empty()) {
                root = std::move(finished);
                haveRoot = true;
            } else {
                open.back().Children.push_back(std::move(finished));
            }
        } else if (const auto match = propertyLine.match(content); match.hasMatch() && !open.empty()) {
            QString value = match.captured(2);
            // A string list may run over several lines, up to its closing parenthesis.
            if (value.startsWith(QLatin1Char('(')))
                while (!value.endsWith(QLatin1Char(')')) && i + 1 < lines.size()) value += QLatin1Char(' ') + lines[++i].trimmed();
            open.back().Properties.push_back(ReadValue(match.captured(1), value, line));
        } else {
            throw EFormDescriptionError(line, QStringLiteral("cannot read \"%1\"").arg(content));
        }
    }
    if (!open.empty()) throw EFormDescriptionError(open.back().Line, QStringLiteral("object without end"));
    if (!haveRoot) throw EFormDescriptionError(1, QStringLiteral("no object"));
    return root;
}

}  // namespace tessary::widgets
