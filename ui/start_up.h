#pragma once

#include "application.h"

namespace tessary {

class TForm1;

// Readies the application before the main window is created: look, title, fonts and icon.
void InitializeTessary(widgets::TApplication& application);

// One argument, as a file manager's "Open with" gives it, names a render to load as soon as
// the window runs; anything else on the command line is left alone.
void LoadFileNamedAtStartUp(widgets::TApplication& application, TForm1& form);

}  // namespace tessary
