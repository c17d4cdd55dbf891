#include "Variant.h"

#include <algorithm>
#include <cctype>

#include "runtime/Exceptions.h"

namespace xml {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EqualsIgnoringCase(const std::string& a, const char* b) {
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
    const std::string core = text.substr(b, e - b);
    std::size_t i = 0;
    const bool negative = !core.empty() && core[0] == '-';
    if (!core.empty() && (core[0] == '-' || core[0] == '+')) i = 1;
    const bool digits = i < core.size() &&
                        std::all_of(core.begin() + static_cast<std::ptrdiff_t>(i), core.end(),
                                    [](unsigned char c) { return std::isdigit(c); });
    if (digits) {
        const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
        std::uint64_t v = 0;
        for (; i < core.size(); ++i) {
            v = v * 10 + static_cast<unsigned>(core[i] - '0');
            if (v > limit) throw runtime::EVariantOverflowError(runtime::VariantOverflowText("OleStr", "Integer"));
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? 0 - v : v));
    }
    if (EqualsIgnoringCase(core, "true")) return 1;
    if (EqualsIgnoringCase(core, "false")) return 0;
    throw runtime::EVariantTypeCastError(runtime::VariantTypeCastText("OleStr", "Boolean"));
}

std::string VarToStr(const Variant& value) {
    if (!value) throw runtime::EVariantTypeCastError(runtime::VariantTypeCastText("Null", "String"));
    return *value;
}

}  // namespace xml
