#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/ErrorReportText.h"
#include "runtime/Exceptions.h"
#include "runtime/IntegerText.h"

namespace runtime {
namespace {

// The report's title comes from the program file's name.
TEST(ReportTitle, IsTheNameBeforeTheFirstDotWithTheRestInLowerCase) {
    const struct {
        const char* name;
        const char* programFile;
        const char* title;
    } rows[] = {
        {"plain name", "Project1", "Project1"},
        {"folders and extension dropped, rest lowered", "/a/b/PROJECT1.EXE", "Project1"},
        {"relative path", "./Project1", "Project1"},
        {"cut at the first dot", "My.Prog.x", "My"},
        {"first letter kept as it is", "my.prog.x", "my"},
        {"dot in a folder name does not cut", "/opt/v1.2/Tool", "Tool"},
        {"digits and marks unchanged", "/x/AB-12_C", "Ab-12_c"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReportTitle(row.programFile), row.title);
    }
}

// A dot is added only when the last character sorts after "." — so not
// after ")" (0x29), "!" (0x21), "," (0x2C) or "-" (0x2D), but after "/",
// digits, letters and any non-ASCII character.
TEST(ReportMessage, AppendsADotWhenTheLastCharacterSortsAfterDot) {
    const struct {
        const char* name;
        const char* message;
        const char* shown;
    } rows[] = {
        {"letter", "Fehler", "Fehler."},
        {"digit", "Wert 3", "Wert 3."},
        {"slash", "a/", "a/."},
        {"closing parenthesis", "Listenindex überschreitet das Maximum (3)", "Listenindex überschreitet das Maximum (3)"},
        {"dot", "Fertig.", "Fertig."},
        {"exclamation mark", "Halt!", "Halt!"},
        {"comma", "a,", "a,"},
        {"minus", "a-", "a-"},
        {"line break", "Linie: 0\n", "Linie: 0\n"},
        {"umlaut u", "Schnittstelle nicht unterstützt", "Schnittstelle nicht unterstützt."},
        {"umlaut a at the end", "Fehlerhafte Zeichenfolge ä", "Fehlerhafte Zeichenfolge ä."},
        {"empty stays empty", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReportMessage(row.message), row.shown);
    }
}

// The text of the report for a failure that ends the program at start-up.
TEST(StartupFailureText, NamesKindModuleAddressAndMessage) {
    const void* address = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x4A2B3C));
    const struct {
        const char* name;
        const char* kind;
        const char* message;
        const char* text;
    } rows[] = {
        {"dot added", "EConvertError", "'x' ist kein gültiger Integerwert",
         "Exception EConvertError in Modul Project1 bei 00000000004A2B3C.\n'x' ist kein gültiger Integerwert.\n"},
        {"dot already there", "EDOMParseError", "Fertig.",
         "Exception EDOMParseError in Modul Project1 bei 00000000004A2B3C.\nFertig.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StartupFailureText(row.kind, "Project1", address, row.message), row.text);
    }
}

// The report is built from a real failure: its kind and message.
TEST(StartupFailureText, TakesKindAndMessageOfAConversionFailure) {
    try {
        StrToInt("x");
        FAIL() << "StrToInt(\"x\") did not fail";
    } catch (const Exception& failure) {
        const std::string text = StartupFailureText(failure.Kind(), "Project1", failure.Address(), failure.Message());
        EXPECT_EQ(text.rfind("Exception EConvertError in Modul Project1 bei ", 0), 0u) << text;
        EXPECT_EQ(text.substr(text.find(".\n")), ".\n'x' ist kein gültiger Integerwert.\n");
        EXPECT_NE(failure.Address(), nullptr);
    }
}

[[gnu::noinline]] void RaiseConversionFailure() { throw EConvertError("x"); }

// The address the report shows lies in the function that raised the failure,
// not in the constructor of its kind, in optimised and unoptimised builds alike.
TEST(StartupFailureText, AddressLiesInTheRaisingFunction) {
    const auto start = reinterpret_cast<std::uintptr_t>(&RaiseConversionFailure);
    try {
        RaiseConversionFailure();
        FAIL() << "RaiseConversionFailure did not fail";
    } catch (const Exception& failure) {
        const auto address = reinterpret_cast<std::uintptr_t>(failure.Address());
        EXPECT_GT(address, start);
        // The function is a few dozen instructions, sanitizers included.
        EXPECT_LT(address, start + 1024);
    }
}

}  // namespace
}  // namespace runtime
