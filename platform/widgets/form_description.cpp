/*
 * Reads the text description of a form into a tree of objects and typed properties.
 * ParseFormDescription splits the text into lines, takes each as an object heading, an end or a
 * setting, and keeps the objects still open on a stack; ReadValue decides a value's kind from its
 * spelling alone. The As... accessors later hand out a value only if it has the kind the caller
 * asks for. Errors from either stage are raised as EFormDescriptionError with the line they belong
 * to.
 */
#include "form_description.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tessary::widgets {

EFormDescriptionError::EFormDescriptionError(int line, const std::string& message)
    : Exception("Form description, line " + std::to_string(line) + ": " + message) {}

int Property::AsNumber() const {
    if (ValueKind != Kind::Number) RaiseBadValue("a number");
    return Number;
}

const std::string& Property::AsString() const {
    if (ValueKind != Kind::String) RaiseBadValue("a quoted string");
    return Text;
}

const std::string& Property::AsIdentifier() const {
    if (ValueKind != Kind::Identifier) RaiseBadValue("an identifier");
    return Text;
}

bool Property::AsBoolean() const {
    const std::string& word = AsIdentifier();
    if (word == "True") return true;
    if (word == "False") return false;
    // RaiseBadValue throws, so no path runs off the end of the function. The words are
    // case-sensitive: true is refused.
    RaiseBadValue("True or False");
}

const std::vector<std::string>& Property::AsSet() const {
    if (ValueKind != Kind::Set) RaiseBadValue("a [set]");
    return Items;
}

const std::vector<std::string>& Property::AsStrings() const {
    if (ValueKind != Kind::Strings) RaiseBadValue("a (list of strings)");
    return Items;
}

void Property::RaiseBadValue(const std::string& expected) const { throw EFormDescriptionError(Line, Name + " takes " + expected); }

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Plain ASCII ranges, whatever the locale: the bytes of an accented UTF-8 letter are not word
// characters, so such letters may stand in quoted strings but not in names.
bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool IsWord(const std::string& text, bool dotted = false) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) { return IsWordChar(c) || (dotted && c == '.'); });
}

bool IsIdentifier(const std::string& text) { return IsWord(text) && !(text[0] >= '0' && text[0] <= '9'); }

std::optional<int> NumberIn(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: -12 is taken, while 1.5 stops at the dot and 99999999999
    // overflows an int. Both give nothing, and ReadValue then reports the value as unreadable.
    if (error != std::errc() || stop != end || text.empty() || text[0] == '+') return std::nullopt;
    return value;
}

// Reads 'quoted' strings, a doubled quote standing for one, until the text runs out.
std::vector<std::string> ReadQuotedStrings(const std::string& text, int line) {
    std::vector<std::string> strings;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSpace(text[i])) {
            ++i;
            continue;
        }
        if (text[i] != '\'') throw EFormDescriptionError(line, "expected a quoted string");
        std::string value;
        for (++i;; ++i) {
            if (i >= text.size()) throw EFormDescriptionError(line, "unterminated string");
            if (text[i] == '\'') {
                // Two quotes in a row are one quote in the value: 'it''s' gives it's. Neighbouring
                // strings therefore need a space or a line break between them, as 'a''b' is the
                // single string a'b.
                if (i + 1 < text.size() && text[i + 1] == '\'') {
                    value += '\'';
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            value += text[i];
        }
        strings.push_back(value);
    }
    return strings;
}

std::vector<std::string> SetMembers(const std::string& inside) {
    std::vector<std::string> members;
    std::size_t start = 0;
    for (std::size_t comma; start <= inside.size(); start = comma + 1) {
        // With no further comma, find gives npos and min turns that into the size, so the last
        // member runs to the end of the text and the next start, size + 1, ends the loop. For []
        // the one empty piece is skipped, which leaves no members.
        comma = std::min(inside.find(',', start), inside.size());
        if (std::string member = Trimmed(inside.substr(start, comma - start)); !member.empty()) members.push_back(member);
    }
    return members;
}

Property ReadValue(const std::string& name, const std::string& value, int line) {
    Property property;
    property.Name = name;
    property.Line = line;
    if (const std::optional<int> number = NumberIn(value)) {
        property.ValueKind = Property::Kind::Number;
        property.Number = *number;
    } else if (value.starts_with('\'')) {
        std::vector<std::string> strings = ReadQuotedStrings(value, line);
        if (strings.size() != 1) throw EFormDescriptionError(line, "expected one string");
        property.ValueKind = Property::Kind::String;
        property.Text = strings.front();
    } else if (IsIdentifier(value)) {
        property.ValueKind = Property::Kind::Identifier;
        property.Text = value;
    } else if (value.starts_with('[') && value.ends_with(']')) {
        property.ValueKind = Property::Kind::Set;
        // The opening and closing brackets are different characters, so a value that matched has
        // at least two and size() - 2 cannot wrap round.
        property.Items = SetMembers(value.substr(1, value.size() - 2));
    } else if (value.starts_with('(') && value.ends_with(')')) {
        property.ValueKind = Property::Kind::Strings;
        property.Items = ReadQuotedStrings(value.substr(1, value.size() - 2), line);
    } else {
        throw EFormDescriptionError(line, "cannot read the value of " + name);
    }
    return property;
}

// "object Name: Class" as its name and class.
std::optional<std::pair<std::string, std::string>> ObjectHeading(const std::string& content) {
    // The size is tested before content[6] is read. The space after the word keeps a setting whose
    // name merely begins with object from being taken as a heading.
    if (!content.starts_with("object") || content.size() < 7 || !IsSpace(content[6])) return std::nullopt;
    const std::string rest = content.substr(7);
    const auto colon = rest.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string name = Trimmed(rest.substr(0, colon)), className = Trimmed(rest.substr(colon + 1));
    if (!IsWord(name) || !IsWord(className)) return std::nullopt;
    return std::pair{name, className};
}

// "Name = value" as its name and value.
std::optional<std::pair<std::string, std::string>> Setting(const std::string& content) {
    const auto equals = content.find('=');
    if (equals == std::string::npos) return std::nullopt;
    std::string name = Trimmed(content.substr(0, equals));
    if (!IsWord(name, true)) return std::nullopt;
    return std::pair{name, Trimmed(content.substr(equals + 1))};
}

// A newline at the end of the text yields one more, empty line, which the parser skips. A carriage
// return stays on its line until Trimmed removes it.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; start <= text.size(); start = end + 1) {
        end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

}  // namespace

ObjectDescription ParseFormDescription(const std::string& text) {
    const std::vector<std::string> lines = LinesOf(text);
    std::vector<ObjectDescription> open;  // the objects not yet ended, outermost first
    ObjectDescription root;
    bool haveRoot = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Counted from 1 and fixed before a string list takes in further lines, so an error names
        // the line where the setting starts.
        const int line = static_cast<int>(i + 1);
        const std::string content = Trimmed(lines[i]);
        if (content.empty() || content.starts_with('#')) continue;
        if (const auto heading = ObjectHeading(content)) {
            if (open.empty() && haveRoot) throw EFormDescriptionError(line, "a second top-level object");
            ObjectDescription object;
            object.Name = heading->first;
            object.ClassName = heading->second;
            object.Line = line;
            open.push_back(std::move(object));
        } else if (content == "end") {
            if (open.empty()) throw EFormDescriptionError(line, "end without object");
            // Taken off the stack first, so that open.back() below is the parent. Objects join
            // their parent at their end, which for siblings is their order in the text.
            ObjectDescription finished = std::move(open.back());
            open.pop_back();
            if (open.empty()) {
                root = std::move(finished);
                haveRoot = true;
            } else {
                open.back().Children.push_back(std::move(finished));
            }
        } else if (const auto setting = Setting(content); setting && !open.empty()) {
            std::string value = setting->second;
            // A string list may run over several lines, up to its closing parenthesis.
            if (value.starts_with('('))
                while (!value.ends_with(')') && i + 1 < lines.size()) value += ' ' + Trimmed(lines[++i]);
            // If the text ran out before the list's closing parenthesis, the value does not end in
            // one and ReadValue raises.
            open.back().Properties.push_back(ReadValue(setting->first, value, line));
        } else {
            throw EFormDescriptionError(line, "cannot read \"" + content + "\"");
        }
    }
    // An end closes the innermost open object, so after a forgotten one the line given here can be
    // that of an outer object: object A, object B, end reports the line of A.
    if (!open.empty()) throw EFormDescriptionError(open.back().Line, "object without end");
    if (!haveRoot) throw EFormDescriptionError(1, "no object");
    return root;
}

}  // namespace tessary::widgets
