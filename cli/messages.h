#pragma once

#include "file_errors.h"

#include <exception>
#include <string>

namespace tessary {

// An input that is no render this program reads; the message says what was found.
class ENotARender : public Exception {
public:
    using Exception::Exception;
};

// A refusal that names its files itself ("'a' and 'b' are the same file").
class ERefused : public Exception {
public:
    using Exception::Exception;
};

// A file name as status lines show it: as given, or "standard input" / "standard output" for "-".
std::string Named(const std::string& path, bool isOutput = false);
// A file name as messages show it: quoted, or "standard input" / "standard output" for "-".
std::string Quoted(const std::string& path, bool isOutput = false);

// What went wrong with `input` (or its output), for standard error after "tessary-convert: ":
// the file at fault, what happened in the system's words. An output error names the output;
// a refusal is said as it stands.
std::string DescribeFailure(const std::exception& error, const std::string& input);

}  // namespace tessary
