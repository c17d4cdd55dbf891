#pragma once
// The report of a failure that ends the program while the window is built.

#include <exception>

namespace app {

// Shows the "Anwendungsfehler" box for the failure (and writes it to
// standard error); returns the program's exit code, 1. Without `showBox`
// (unattended play) standard error is all.
int ReportStartupFailure(const std::exception& failure, bool showBox = true);

}  // namespace app
