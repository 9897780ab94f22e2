#pragma once

#include <set>
#include <string>

namespace tessary {

// "Object" and an ID in at least four digits (Object0009, Object65535): the name of an object's
// layer where the file names none.
std::string ObjectLayerName(int id);

// `name`, or where it is taken already `name (2)`, `name (3)` and on; takes the name it gives.
std::string UniqueName(const std::string& name, std::set<std::string>& taken);

// Whether `name` is one of the names that the fixed layer records carry (Background, Object
// and digits), which need no Unicode name of their own.
bool IsPlainLayerName(const std::string& name);

}  // namespace tessary
