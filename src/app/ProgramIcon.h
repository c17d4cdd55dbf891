#pragma once
// The program's icon, as the package installs it for the desktop, so that
// both windows show the picture of the menu entry and the task bar.

#include <QIcon>

namespace app {

// The package's SVG drawn at 48 and 128 pixels, built into the program.
QIcon ProgramIcon();

}  // namespace app
