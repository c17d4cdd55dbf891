/*
 * Moves the process and its environment to a UTF-8 character locale unless it already has one. The
 * environment is changed only after setlocale has accepted the name, so it stays as it was when no
 * candidate is installed.
 */
#include "runtime/Utf8Locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace runtime {
namespace {

bool IsUtf8(const char* codeset) { return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0; }

// "de_DE.ISO-8859-1@euro" -> "de_DE.UTF-8", as the toolkit would pick it.
std::string Utf8FormOf(const std::string& locale) { return locale.substr(0, locale.find_first_of(".@")) + ".UTF-8"; }

}  // namespace

void UseUtf8CharacterLocale() {
    // The call fails when the environment names a locale that is not installed; "C" always exists.
    if (std::setlocale(LC_ALL, "") == nullptr) std::setlocale(LC_ALL, "C");
    if (IsUtf8(nl_langinfo(CODESET))) return;
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied into a string because the next setlocale call may overwrite the text that `current`
    // points to.
    std::string wanted = Utf8FormOf(current != nullptr ? current : "C");
    if (std::setlocale(LC_CTYPE, wanted.c_str()) == nullptr) {
        wanted = "C.UTF-8";
        if (std::setlocale(LC_CTYPE, wanted.c_str()) == nullptr) return;
    }
    ::setenv("LC_CTYPE", wanted.c_str(), 1);
    // LC_ALL, when set, overrides every other variable.
    if (const char* all = std::getenv("LC_ALL"); all != nullptr && *all != '\0') ::setenv("LC_ALL", wanted.c_str(), 1);
}

}  // namespace runtime
