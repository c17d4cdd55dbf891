/*
 * Builds error report texts from the values passed in, with StartupFailureText sending its message
 * through ReportMessage for the closing dot.
 */
#include "ErrorReportText.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "Utf8Text.h"

namespace runtime {

std::string ReportTitle(const std::string& programFile) {
    // Without a "/" find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string name = programFile.substr(programFile.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    for (std::size_t i = 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

std::string ReportMessage(const std::string& message) {
    if (message.empty()) return message;
    // "?" (0x3F) sorts after "." (0x2E) and gets a dot; "!" (0x21) does not.
    return LastCodePoint(message) > U'.' ? message + "." : message;
}

std::string StartupFailureText(const std::string& kind, const std::string& module, const void* address,
                               const std::string& message) {
    char where[32];
    std::snprintf(where, sizeof where, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    return "Exception " + kind + " in Modul " + module + " bei " + where + ".\n" + ReportMessage(message) + "\n";
}

}  // namespace runtime
