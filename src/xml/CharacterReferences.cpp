#include "CharacterReferences.h"

#include <cstdint>

#include "runtime/IntegerText.h"

namespace xml {
namespace {

bool IsXmlCharacter(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Where the markup at `at` (a "<") ends when it is a section whose text is
// taken literally; `at` itself when it is none; npos when it is never closed
// (the parser reports that).
std::size_t SkipLiteralSection(std::string_view text, std::size_t at) {
    static constexpr struct {
        std::string_view open, close;
    } kSections[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (const auto& section : kSections) {
        if (text.substr(at, section.open.size()) != section.open) continue;
        const std::size_t close = text.find(section.close, at + section.open.size());
        return close == std::string_view::npos ? close : close + section.close.size();
    }
    return at;
}

}  // namespace

std::optional<std::size_t> FindForbiddenCharacterReference(std::string_view text) {
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const char c = text[i];
        if (c == '<') {
            const std::size_t after = SkipLiteralSection(text, i);
            if (after == std::string_view::npos) return std::nullopt;
            i = after == i ? i + 1 : after;
            continue;
        }
        if (c != '&' || i + 1 >= size || text[i + 1] != '#') {
            ++i;
            continue;
        }
        std::size_t j = i + 2;
        const int base = j < size && text[j] == 'x' ? 16 : 10;
        if (base == 16) ++j;
        const std::size_t digitsStart = j;
        // Clamped above the largest code point, so no count of digits wraps.
        std::uint32_t value = 0;
        for (int d; j < size && (d = runtime::DigitValue(text[j], base)) >= 0; ++j)
            value = value > 0x10FFFF ? value : value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
        if (j > digitsStart && j < size && text[j] == ';' && !IsXmlCharacter(value)) return i;
        i = j;
    }
    return std::nullopt;
}

}  // namespace xml
