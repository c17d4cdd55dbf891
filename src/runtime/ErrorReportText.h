#pragma once
// The texts of the error report shown for a failure that leaves an event
// handler, and of the report for a failure that ends the program at start-up.

#include <string>

namespace runtime {

// The program file's name (without folders) before its first dot, every
// letter after the first in lower case: "/opt/x/PROJECT1.bin" -> "Project1".
std::string ReportTitle(const std::string& programFile);

// The message with "." appended when its last character sorts after "."
// (a character, not a byte: "ü" at the end gets its dot too).
std::string ReportMessage(const std::string& message);

// "Exception <kind> in Modul <module> bei <address>.\n<message with dot>\n".
std::string StartupFailureText(const std::string& kind, const std::string& module, const void* address,
                               const std::string& message);

inline constexpr const char* kStartupFailureTitle = "Anwendungsfehler";

}  // namespace runtime
