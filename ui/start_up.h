#pragma once

#include "application.h"

#include <optional>

namespace tessary {

class TForm1;

// Readies the application before the main window is created: look, title, fonts and icon.
void InitializeTessary(widgets::TApplication& application);

// The window system's part of that: fonts and icon where the program brings its own.
void UseTessaryLook();

// Until WindowSystemStarted, a window system that cannot start (no display answers) ends the
// program with one line on standard error that says so and names tessary-convert, status 1,
// in place of the window system's own abort.
void ExpectWindowSystem();
void WindowSystemStarted();

// One argument, as a file manager's "Open with" gives it, names a render to load as soon as
// the window runs (after "--" it may begin with a dash); any other number is left alone.
void LoadFileNamedAtStartUp(widgets::TApplication& application, TForm1& form, int argc, char** argv);

// The exit status for --help or --version, which print without any display; nothing for a
// command line that opens the window.
std::optional<int> AnswerWithoutWindow(int argc, char** argv);
// The exit status of a usage error: an option the window system did not take out; nothing when
// every argument is understood.
std::optional<int> RefuseUnknownOptions(int argc, char** argv);

// The whole program: the arguments in UTF-8, the program's name first.
int RunTessary(int argc, char** argv);

}  // namespace tessary
