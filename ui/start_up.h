#pragma once

#include "application.h"

namespace tessary {

class TForm1;

// Readies the application before the main window is created: look, title, fonts and icon.
void InitializeTessary(widgets::TApplication& application);

// The window system's part of that: fonts and icon where the program brings its own.
void UseTessaryLook();

// One argument, as a file manager's "Open with" gives it, names a render to load as soon as
// the window runs; anything else on the command line is left alone.
void LoadFileNamedAtStartUp(widgets::TApplication& application, TForm1& form, int argc, char** argv);

// The whole program: the arguments in UTF-8, the program's name first.
int RunTessary(int argc, char** argv);

}  // namespace tessary
