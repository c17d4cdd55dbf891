/*
 * Converts node values to integers and strings, throwing typed errors for null and for text that
 * does not fit. An integer is tried as a decimal number first and as a truth word second.
 */
#include "Variant.h"

#include <cctype>
#include <string_view>

#include "runtime/Exceptions.h"
#include "runtime/IntegerText.h"

namespace xml {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only `a` is folded, so `b` must be in lower case. Both must end together: "tru" and "truex" do
// not equal "true".
bool EqualsIgnoringCase(std::string_view a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

}  // namespace

std::int32_t VarToInt(const Variant& value) {
    if (!value) throw runtime::EVariantTypeCastError(runtime::VariantTypeCastText("Null", "Integer"));
    const std::string& text = *value;
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    // Text of blanks alone leaves b equal to e and gives an empty core, which matches neither
    // truth word.
    const std::string_view core = std::string_view(text).substr(b, e - b);
    const runtime::DecimalReading decimal = runtime::ReadDecimal(core);
    if (decimal.outcome == runtime::DecimalReading::kValue) return decimal.value;
    if (decimal.outcome == runtime::DecimalReading::kOutOfRange)
        throw runtime::EVariantOverflowError(runtime::VariantOverflowText("OleStr", "Integer"));
    if (EqualsIgnoringCase(core, "true")) return 1;
    if (EqualsIgnoringCase(core, "false")) return 0;
    throw runtime::EVariantTypeCastError(runtime::VariantTypeCastText("OleStr", "Boolean"));
}

std::string VarToStr(const Variant& value) {
    if (!value) throw runtime::EVariantTypeCastError(runtime::VariantTypeCastText("Null", "String"));
    return *value;
}

}  // namespace xml
