#include <gtest/gtest.h>

#include <langinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "runtime/Utf8Locale.h"

namespace runtime {
namespace {

// The locale and the environment belong to the process: each row runs in a
// child, which reports the codeset in effect afterwards and what a program it
// starts (the toolkit reading the environment) would see.
std::string InChild(const char* lcAll, const char* lcCtype, const char* lang) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        for (const auto& [name, value] : {std::pair{"LC_ALL", lcAll}, {"LC_CTYPE", lcCtype}, {"LANG", lang}}) {
            if (value != nullptr) ::setenv(name, value, 1);
            else ::unsetenv(name);
        }
        UseUtf8CharacterLocale();
        const auto env = [](const char* name) { return std::getenv(name) ? std::getenv(name) : "-"; };
        const std::string seen = std::string(nl_langinfo(CODESET)) + " LC_ALL=" + env("LC_ALL") +
                                 " LC_CTYPE=" + env("LC_CTYPE") + " LANG=" + env("LANG");
        const bool written = ::write(out[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    std::string seen;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seen;
}

// A process started with an ASCII locale, as services and cron jobs often
// are, leaves with a UTF-8 one that the toolkit finds in the environment; a
// UTF-8 locale is left alone.
TEST(Utf8Locale, MakesTheCharacterLocaleUtf8) {
    const struct {
        const char *lcAll, *lcCtype, *lang, *seen;
    } rows[] = {
        {nullptr, nullptr, nullptr, "UTF-8 LC_ALL=- LC_CTYPE=C.UTF-8 LANG=-"},
        {"C", nullptr, nullptr, "UTF-8 LC_ALL=C.UTF-8 LC_CTYPE=C.UTF-8 LANG=-"},
        {"POSIX", nullptr, "C.UTF-8", "UTF-8 LC_ALL=C.UTF-8 LC_CTYPE=C.UTF-8 LANG=C.UTF-8"},
        {nullptr, "C", "C.UTF-8", "UTF-8 LC_ALL=- LC_CTYPE=C.UTF-8 LANG=C.UTF-8"},
        {nullptr, nullptr, "no_SUCH.ISO-8859-1", "UTF-8 LC_ALL=- LC_CTYPE=C.UTF-8 LANG=no_SUCH.ISO-8859-1"},
        {nullptr, nullptr, "C.UTF-8", "UTF-8 LC_ALL=- LC_CTYPE=- LANG=C.UTF-8"},
        {"C.UTF-8", nullptr, nullptr, "UTF-8 LC_ALL=C.UTF-8 LC_CTYPE=- LANG=-"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(InChild(row.lcAll, row.lcCtype, row.lang), row.seen)
            << "LC_ALL=" << (row.lcAll ? row.lcAll : "-") << " LC_CTYPE=" << (row.lcCtype ? row.lcCtype : "-")
            << " LANG=" << (row.lang ? row.lang : "-");
    }
}

}  // namespace
}  // namespace runtime
