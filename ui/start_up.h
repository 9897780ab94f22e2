#pragma once

#include "application.h"

namespace tessary {

// Readies the application before the main window is created: look, title, fonts and icon.
void InitializeTessary(widgets::TApplication& application);

}  // namespace tessary
