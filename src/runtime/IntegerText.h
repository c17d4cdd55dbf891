#pragma once
// The standard conversion between window text and 32-bit signed integers,
// and the decimal reading that it shares with node values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

// Decimal text read as a 32-bit signed integer: an optional sign, then one or
// more decimal digits, nothing else (no blanks). Text of that shape beyond
// the range is kOutOfRange; any other text is kNotDecimal, however long.
struct DecimalReading {
    enum Outcome { kValue, kNotDecimal, kOutOfRange } outcome;
    std::int32_t value;  // meaningful for kValue only
};
DecimalReading ReadDecimal(std::string_view text);

// Leading blanks, an optional sign, then decimal digits or hexadecimal digits
// after "$", "x", "X", "0x" or "0X", nothing after; hexadecimal may use all 32
// bits ("$FFFFFFFF" is -1), while negated hexadecimal stays within the range
// ("-$80000000" is the smallest). Nullopt for anything else.
std::optional<std::int32_t> TryStrToInt(const std::string& text);

// The value of `c` as a digit of base 10 or 16 (either case), or -1.
int DigitValue(char c, int base);

// As TryStrToInt, but throws EConvertError "'<text>' ist kein gültiger Integerwert".
std::int32_t StrToInt(const std::string& text);

// Decimal, with "-" for negatives.
std::string IntToStr(std::int32_t value);

}  // namespace runtime
