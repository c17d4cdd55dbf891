#pragma once
// The report of a failure that ends the program while the window is built.

#include <exception>

namespace Unit1 {

// Shows the "Anwendungsfehler" box for the failure (and writes it to
// standard error); returns the program's exit code, 1.
int ReportStartupFailure(const std::exception& failure);

}  // namespace Unit1
