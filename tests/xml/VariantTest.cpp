/*
 * Checks the two conversions of a node value, VarToInt and VarToStr, with one table each. A row
 * holds a value, which is text or null, and one expected string: OutcomeOf turns a returned value
 * or a thrown failure into text, so successes and refusals go through the same comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/Failure.h"
#include "xml/Variant.h"

namespace xml {
namespace {

using testsupport::OutcomeOf;

// Node value to integer: decimal, then truth values; everything else is
// refused by kind.
TEST(VarToInt, ConvertsDecimalAndTruthValuesAndRefusesTheRest) {
    const std::string nullToInteger =
        "EVariantTypeCastError: Variante des Typs (Null) konnte nicht in Typ (Integer) konvertiert werden";
    // Names Boolean as the target although an integer was asked for: the truth values are tried
    // last, after the text has failed as a decimal.
    const std::string notAnInteger =
        "EVariantTypeCastError: Variante des Typs (OleStr) konnte nicht in Typ (Boolean) konvertiert werden";
    const std::string overflow =
        "EVariantOverflowError: Überlauf bei der Konvertierung einer Variante vom Typ (OleStr) in Typ (Integer)";
    // Being a number is settled before its size: a long run of nines overflows, but the same run
    // with a letter at the end is refused as no number. The limits are those of 32 bits, so
    // 2147483647 passes and 2147483648 does not.
    const struct {
        const char* name;
        Variant value;
        std::string result;  // the integer, or the failure
    } rows[] = {
        {"decimal", "300", "300"},
        {"zero", "0", "0"},
        {"leading zeros", "007", "7"},
        {"negative", "-5", "-5"},
        {"plus sign", "+5", "5"},
        {"blanks around are allowed", " 42 ", "42"},
        {"line breaks around are allowed", "\n42\r\n", "42"},
        {"largest", "2147483647", "2147483647"},
        {"smallest", "-2147483648", "-2147483648"},
        {"True", "True", "1"},
        {"false", "false", "0"},
        {"TRUE", "TRUE", "1"},
        {"null", std::nullopt, nullToInteger},
        {"a word", "abc", notAnInteger},
        {"blanks only", "  ", notAnInteger},
        {"blank inside the number", "4 2", notAnInteger},
        {"decimal point", "1.5", notAnInteger},
        {"sign alone", "-", notAnInteger},
        {"hexadecimal is no decimal", "$10", notAnInteger},
        {"truth value cut short", "tru", notAnInteger},
        {"one past the largest", "2147483648", overflow},
        {"one below the smallest", "-2147483649", overflow},
        {"far beyond 64 bits", "99999999999999999999999", overflow},
        {"beyond 32 bits, then a letter", "99999999999999999999999x", notAnInteger},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OutcomeOf([&] { return VarToInt(row.value); }), row.result);
    }
}

// Node value to text: null is refused.
TEST(VarToStr, GivesTheTextAndRefusesNull) {
    // Blanks and leading zeros survive here, whereas VarToInt skips outer blanks and reads 007 as
    // 7.
    const struct {
        const char* name;
        Variant value;
        std::string result;
    } rows[] = {
        {"text unchanged", " ä 01 ", " ä 01 "},
        {"null", std::nullopt,
         "EVariantTypeCastError: Variante des Typs (Null) konnte nicht in Typ (String) konvertiert werden"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OutcomeOf([&] { return VarToStr(row.value); }), row.result);
    }
}

}  // namespace
}  // namespace xml
