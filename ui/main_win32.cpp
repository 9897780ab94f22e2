#include "start_up.h"
#include "windows_names.h"

#include <string>
#include <vector>

// Built with -municode: the arguments arrive as UTF-16, whatever the system's code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(tessary::Utf8Name(argv[i]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return tessary::RunTessary(argc, pointers.data());
}
