/*
 * Converts between text and 32-bit signed integers, gathering digits in 64 bits and comparing them
 * with a limit that depends on the sign. TryStrToInt finds the sign and the base, hands decimal
 * text to ReadDecimal and reads hexadecimal itself; StrToInt turns its nullopt into an exception.
 */
#include "IntegerText.h"

#include "Exceptions.h"

namespace runtime {

int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // In base 10 "a" has the value 10, which is not below the base, and so gives -1.
    return v < base ? v : -1;
}

DecimalReading ReadDecimal(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    if (i == text.size()) return {DecimalReading::kNotDecimal, 0};
    // The negative side reaches one further: "-2147483648" is a value, "2147483648" is out of
    // range.
    const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    std::uint64_t value = 0;
    bool beyond = false;
    // The whole text is looked at even once the value is beyond the range:
    // "99999999999x" is no number at all, not a number too large.
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return {DecimalReading::kNotDecimal, 0};
        // Once beyond the limit nothing more is added, so even very long text cannot wrap the 64
        // bits.
        if (beyond) continue;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        beyond = value > limit;
    }
    if (beyond) return {DecimalReading::kOutOfRange, 0};
    // Negating while unsigned avoids signed overflow at the smallest value: 5 becomes 0xFFFFFFFB,
    // which is -5.
    return {DecimalReading::kValue,
            static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? 0 - value : value))};
}

std::optional<std::int32_t> TryStrToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // ReadDecimal reads the sign itself, so it gets the text from here: "  -12" is passed on as
    // "-12".
    const std::size_t signAt = i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (base == 10) {
        const DecimalReading decimal = ReadDecimal(std::string_view(text).substr(signAt));
        if (decimal.outcome != DecimalReading::kValue) return std::nullopt;
        return decimal.value;
    }
    // A prefix without digits, such as "$" or "0x", is no number.
    if (i == text.size()) return std::nullopt;
    // Hexadecimal spans the full 32 bits as a bit pattern; a minus sign asks
    // for a negative number, which must stay within range.
    const std::uint64_t limit = negative ? 0x80000000ull : 0xFFFFFFFFull;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0) return std::nullopt;
        value = value * base + d;
        // Checked after each digit, so the value stays far from wrapping: "$100000000" is refused
        // at its ninth digit, while leading zeros do no harm.
        if (value > limit) return std::nullopt;
    }
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - value : value);
    return static_cast<std::int32_t>(bits);
}

std::int32_t StrToInt(const std::string& text) {
    if (auto v = TryStrToInt(text)) return *v;
    throw EConvertError(NotAnIntegerText(text));
}

std::string IntToStr(std::int32_t value) { return std::to_string(value); }

}  // namespace runtime
