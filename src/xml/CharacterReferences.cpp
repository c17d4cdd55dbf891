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

struct Section {
    std::size_t at, end;  // end: as SkipLiteralSection gives it
};

// The first literal section opening in [from, before), or one at npos.
Section FindLiteralSection(std::string_view text, std::size_t from, std::size_t before) {
    for (std::size_t at = text.find('<', from); at < before; at = text.find('<', at + 1)) {
        const std::size_t end = SkipLiteralSection(text, at);
        if (end != at) return {at, end};
    }
    return {std::string_view::npos, 0};
}

// The next "&#" from `from` on, or npos. A search for one byte is the fast
// one (memchr); a reference opener is rare, an ampersand nearly as rare.
std::size_t FindReferenceOpener(std::string_view text, std::size_t from) {
    for (std::size_t at = text.find('&', from); at != std::string_view::npos; at = text.find('&', at + 1))
        if (at + 1 < text.size() && text[at + 1] == '#') return at;
    return std::string_view::npos;
}

}  // namespace

std::optional<std::size_t> FindForbiddenCharacterReference(std::string_view text) {
    // Most files hold no reference at all, so the search for "&#" runs over
    // the whole text first; the markup is read only in front of a reference,
    // to pass over the sections where "&#" is no reference.
    const std::size_t size = text.size();
    std::size_t from = 0;  // outside any literal section
    std::size_t reference = FindReferenceOpener(text, 0);
    while (reference != std::string_view::npos) {
        if (const Section section = FindLiteralSection(text, from, reference); section.at != std::string_view::npos) {
            if (section.end == std::string_view::npos) return std::nullopt;
            from = section.end;
            if (reference < from) reference = FindReferenceOpener(text, from);
            continue;
        }
        std::size_t j = reference + 2;
        const int base = j < size && text[j] == 'x' ? 16 : 10;
        if (base == 16) ++j;
        const std::size_t digitsStart = j;
        // Clamped above the largest code point, so no count of digits wraps.
        std::uint32_t value = 0;
        for (int d; j < size && (d = runtime::DigitValue(text[j], base)) >= 0; ++j)
            value = value > 0x10FFFF ? value : value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
        if (j > digitsStart && j < size && text[j] == ';' && !IsXmlCharacter(value)) return reference;
        from = j;
        reference = FindReferenceOpener(text, from);
    }
    return std::nullopt;
}

}  // namespace xml
