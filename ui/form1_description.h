#pragma once

namespace tessary {

// The text of form1.form, the main window's layout, embedded by the build.
extern const char* const kForm1Description;

}  // namespace tessary
