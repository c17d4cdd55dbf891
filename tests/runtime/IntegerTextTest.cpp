/*
 * Pins down how text becomes a 32-bit integer and back, in tables of named rows; SCOPED_TRACE puts
 * the row's name into a failure. StrToInt and TryStrToInt are checked side by side from the same
 * row, since the first throws where the second answers an empty optional. ReadDecimal is the
 * stricter reader: it takes neither leading blanks nor hexadecimal, and its outcome tells a wrong
 * shape from a number too large. IntToStr comes last, compared with fixed texts and then fed back
 * through StrToInt.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runtime/IntegerText.h"
#include "support/Failure.h"

namespace runtime {
namespace {

using testsupport::FailureOf;

// The text is a std::string rather than a character pointer because the refusing branch joins it
// into the expected message.
struct ConversionRow {
    const char* name;
    std::string text;
    std::optional<std::int32_t> value;  // nullopt: the text is refused
};

// Window text to integer: what is accepted, and everything refused with the
// text quoted in the message.
TEST(StrToInt, AcceptsTheStandardNotationsOnly) {
    // Unsigned hexadecimal fills the 32 bits as a pattern, so "$FFFFFFFF" is -1. After a minus
    // sign the digits are a magnitude of at most 0x80000000: "-$80000000" is the smallest value,
    // "-0x80000001" is refused. Blanks count only in front of the sign, so "  -3" is -3 but "- 1"
    // is refused.
    const std::vector<ConversionRow> rows = {
        {"decimal", "123", 123},
        {"zero", "0", 0},
        {"minus zero", "-0", 0},
        {"leading zeros", "007", 7},
        {"leading blanks", "   42", 42},
        {"plus sign", "+7", 7},
        {"minus sign", "-15", -15},
        {"blanks before the sign", "  -3", -3},
        {"hex after dollar", "$1F", 31},
        {"hex after x", "x1f", 31},
        {"hex after X", "XFF", 255},
        {"hex after 0x", "0x10", 16},
        {"hex after 0X", "0Xa", 10},
        {"negative hex", "-$10", -16},
        {"hex uses all 32 bits", "$FFFFFFFF", -1},
        {"hex high bit", "$80000000", std::numeric_limits<std::int32_t>::min()},
        {"largest", "2147483647", std::numeric_limits<std::int32_t>::max()},
        {"smallest", "-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"one past the largest", "2147483648", std::nullopt},
        {"one below the smallest", "-2147483649", std::nullopt},
        {"far beyond 64 bits", "99999999999999999999999", std::nullopt},
        {"hex beyond 32 bits", "$100000000", std::nullopt},
        {"negative hex, smallest", "-$80000000", std::numeric_limits<std::int32_t>::min()},
        {"negative hex one below the smallest", "-0x80000001", std::nullopt},
        {"negative hex of all 32 bits", "-$FFFFFFFF", std::nullopt},
        {"empty", "", std::nullopt},
        {"one blank", " ", std::nullopt},
        {"minus alone", "-", std::nullopt},
        {"plus alone", "+", std::nullopt},
        {"trailing blank", "1 ", std::nullopt},
        {"tab is no blank", "\t1", std::nullopt},
        {"blank after the sign", "- 1", std::nullopt},
        {"two signs", "--1", std::nullopt},
        {"x alone", "x", std::nullopt},
        {"dollar alone", "$", std::nullopt},
        {"0x alone", "0x", std::nullopt},
        {"sign after the dollar", "$-1", std::nullopt},
        {"hex digit in decimal", "1A", std::nullopt},
        {"digit beyond hex", "$1G", std::nullopt},
        {"decimal point", "1.0", std::nullopt},
        {"a word", "abc", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TryStrToInt(row.text), row.value);
        // Asks whether a value is present, not whether it is nonzero, so the rows expecting 0 take
        // the accepting branch too.
        if (row.value) {
            EXPECT_EQ(StrToInt(row.text), *row.value);
        } else {
            // The quoted text must come back unchanged, blanks included: "1 " gives '1 ' in the
            // message. Should StrToInt return instead of throwing, FailureOf yields "no failure"
            // and the row fails.
            EXPECT_EQ(FailureOf([&] { StrToInt(row.text); }),
                      "EConvertError: '" + row.text + "' ist kein gültiger Integerwert");
        }
    }
}

// Decimal reading shared by window text and node values: the shape is
// judged over the whole text before the range, so a long run of digits with
// a letter after it is no number rather than one too large.
TEST(ReadDecimal, TellsValueShapeAndRangeApart) {
    using enum DecimalReading::Outcome;
    const struct {
        const char* name;
        std::string text;
        DecimalReading::Outcome outcome;
        // Compared only for kValue; the 0 in the other rows is a filler.
        std::int32_t value;
    } rows[] = {
        {"digits", "300", kValue, 300},
        {"plus sign", "+5", kValue, 5},
        {"minus zero", "-0", kValue, 0},
        {"largest", "2147483647", kValue, std::numeric_limits<std::int32_t>::max()},
        {"smallest", "-2147483648", kValue, std::numeric_limits<std::int32_t>::min()},
        {"one past the largest", "2147483648", kOutOfRange, 0},
        {"one below the smallest", "-2147483649", kOutOfRange, 0},
        {"far beyond 64 bits", "99999999999999999999999", kOutOfRange, 0},
        {"beyond the range, then a letter", "99999999999999999999999x", kNotDecimal, 0},
        {"empty", "", kNotDecimal, 0},
        {"sign alone", "-", kNotDecimal, 0},
        {"blank before the digits", " 1", kNotDecimal, 0},
        {"two signs", "+-1", kNotDecimal, 0},
        {"hexadecimal", "$10", kNotDecimal, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const DecimalReading reading = ReadDecimal(row.text);
        EXPECT_EQ(reading.outcome, row.outcome);
        // A refused text pins the outcome alone, which leaves ReadDecimal free to put any number
        // into the reading's value.
        if (row.outcome == kValue) {
            EXPECT_EQ(reading.value, row.value);
        }
    }
}

// Integer to window text, and back.
TEST(IntToStr, WritesDecimalThatReadsBack) {
    const struct {
        const char* name;
        std::int32_t value;
        const char* text;
    } rows[] = {
        {"zero", 0, "0"},
        {"positive", 300, "300"},
        {"negative", -1, "-1"},
        {"largest", std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {"smallest", std::numeric_limits<std::int32_t>::min(), "-2147483648"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IntToStr(row.value), row.text);
        // The smallest value is the hard case on the way back: its digits, 2147483648, exceed the
        // largest positive value, so a reader that built the positive number in 32 bits before
        // negating would overflow.
        EXPECT_EQ(StrToInt(IntToStr(row.value)), row.value);
    }
}

}  // namespace
}  // namespace runtime
