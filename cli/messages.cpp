#include "messages.h"

#include <string_view>

namespace tessary {

std::string Named(const std::string& path, bool isOutput) {
    if (path != "-") return path;
    return isOutput ? "standard output" : "standard input";
}

std::string Quoted(const std::string& path, bool isOutput) {
    if (path == "-") return Named(path, isOutput);
    std::string quoted = "'";
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace {

std::string DescribeFileError(const EInOutError& error, const std::string& input) {
    const bool isInput = error.Path == input && (error.Action == FileAction::Open || error.Action == FileAction::Read);
    const std::string name = Quoted(error.Path, !isInput);
    if (error.SystemError == kSystemErrorIsADirectory) return name + ": " + error.Reason;
    const std::string folder = Quoted(error.Folder) + (error.FolderVariable.empty() ? "" : " (" + error.FolderVariable + ")");
    // Only the compact writer goes back over what it wrote.
    if (error.Action == FileAction::Scratch)
        return "cannot write the compact form to " + name + ": it needs a seekable file or a temporary one, and none can be made in " +
               folder + ": " + error.Reason;
    if (!error.Folder.empty())
        return "cannot replace " + name + ": no temporary file can be made in " + folder + ": " + error.Reason;
    switch (error.Action) {
    case FileAction::Open: return "cannot open " + name + ": " + error.Reason;
    case FileAction::Create: return "cannot create " + name + ": " + error.Reason;
    case FileAction::Read: return "error reading " + name + ": " + error.Reason;
    case FileAction::Write: return "error writing " + name + ": " + error.Reason;
    case FileAction::Replace: return "cannot replace " + name + ": " + error.Reason;
    case FileAction::Scratch: break;
    }
    return name + ": " + error.what();
}

}  // namespace

std::string DescribeFailure(const std::exception& error, const std::string& input) {
    if (dynamic_cast<const ERefused*>(&error)) return error.what();
    if (const auto* file = dynamic_cast<const EInOutError*>(&error); file && !file->Path.empty())
        return DescribeFileError(*file, input);
    // The reader says "the file has no ..." where it cannot know the name; the message names it.
    const std::string what = error.what();
    constexpr std::string_view kTheFile = "the file ";
    if (what.starts_with(kTheFile)) return Quoted(input) + " " + what.substr(kTheFile.size());
    return Quoted(input) + ": " + what;
}

}  // namespace tessary
