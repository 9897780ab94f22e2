#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tessary {

// The standard streams carry bytes as they are: no line ends are changed on their way (as the
// C runtime of Windows would), and a console understands the progress line's erasing. Called
// once, before anything is read or written.
void PrepareStandardStreams();

// True when `stream` is a terminal (a console window on Windows) rather than a file or a pipe.
bool IsTerminal(std::FILE* stream);

// Whether the terminal `stream` shows in takes "ESC[K" as erasing the line: every POSIX
// terminal does, a Windows console only where PrepareStandardStreams could switch it on.
bool TerminalTakesEscapes(std::FILE* stream);

// The width of the terminal that `stream` shows in, or of $COLUMNS, or 80.
std::size_t TerminalColumns(std::FILE* stream);

// Writes UTF-8 `text` as it stands; a Windows console gets it as UTF-16, so that every name
// shows in its own letters whatever the console's code page.
void WriteText(std::FILE* stream, const std::string& text);

}  // namespace tessary
