#include "start_up.h"

namespace tessary {

// Windows has the window's fonts, and the icon is among the program's resources.
void UseTessaryLook() {}

// The desktop is always there.
void ExpectWindowSystem() {}
void WindowSystemStarted() {}

}  // namespace tessary
