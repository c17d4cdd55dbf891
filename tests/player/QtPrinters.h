#pragma once
// Failure messages show Qt texts as text, not as arrays of 16-bit units.
// GoogleTest finds PrintTo by argument lookup, so it sits beside QString.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
