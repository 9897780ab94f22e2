#include "program_entry.h"

#include "windows_names.h"

// Built with -municode: the arguments arrive as UTF-16, whatever the console's code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(tessary::Utf8Name(argv[i]));
    return tessary::ProgramMain(std::move(arguments));
}
