#pragma once

#include <set>
#include <string>

namespace tessary {

// "Object" and an ID in at least four digits (Object0009, Object65535): the name of an object's
// layer where the file names none.
std::string ObjectLayerName(int id);

// `name` with each control character (U+0000 to U+001F) made `_` (readers end a name at NUL,
// and show the others as boxes or refuse them), or where that is taken already `name (2)`,
// `name (3)` and on; takes the name it gives.
std::string UniqueName(const std::string& name, std::set<std::string>& taken);

// Whether `name` is one of the names that the fixed layer records carry (Background, Object
// and digits), which need no Unicode name of their own.
bool IsPlainLayerName(const std::string& name);

}  // namespace tessary
