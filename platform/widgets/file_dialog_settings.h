#pragma once

#include <QString>
#include <QStringList>

namespace tessary::widgets {

// "Max RLA Files.(*.RLA)|*.rla|All Files.(*.*)|*.*" as Qt name filters. Qt reads the patterns
// from a filter's last parenthesised group, so each becomes "Description (patterns)", and each
// pattern is offered in lower and upper case because the file names here are case-sensitive.
QStringList QtNameFilters(const QString& filter);

// The folder a dialog opens in: backslashes become slashes, and a name that is not an existing
// folder stands for the folder holding it. A relative name (the form's "..\Images") is taken from
// the program's folder, never the working one, which depends on how the program was started;
// where it names no folder there, and for no name, the user's Pictures folder (else home).
QString StartFolder(const QString& initialDir);

}  // namespace tessary::widgets
