#include "console.h"

#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tessary {

void PrepareStandardStreams() {}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)); }

bool TerminalTakesEscapes(std::FILE*) { return true; }

std::size_t TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS"); columns && std::atoi(columns) > 0) return std::atoi(columns);
    return 80;
}

void WriteText(std::FILE* stream, const std::string& text) { std::fputs(text.c_str(), stream); }

}  // namespace tessary
