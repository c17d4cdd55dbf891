#include "Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace runtime {
namespace {

// Length of the well-formed sequence starting at i, or 0 when the bytes there
// are not one. Overlong forms, surrogates and code points past U+10FFFF are
// not well-formed.
std::size_t WellFormedLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t j) { return static_cast<unsigned char>(text[j]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    const std::size_t n = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    // The second byte's range depends on the lead byte; the others are plain continuations.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t j = 2; j < n; ++j)
        if ((byte(i + j) & 0xC0) != 0x80) return 0;
    return n;
}

// A stray byte is a character of its own.
std::size_t SequenceLength(const std::string& text, std::size_t i) {
    const std::size_t n = WellFormedLength(text, i);
    return n == 0 ? 1 : n;
}

}  // namespace

std::string CharacterAt(const std::string& text, std::size_t k) {
    std::size_t i = 0;
    for (std::size_t seen = 1; i < text.size(); ++seen) {
        const std::size_t n = SequenceLength(text, i);
        if (seen == k) return text.substr(i, n);
        i += n;
    }
    return {};
}

std::size_t CharacterCount(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += SequenceLength(text, i)) ++count;
    return count;
}

char32_t LastCodePoint(const std::string& text) {
    char32_t last = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = SequenceLength(text, i);
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t cp = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
        for (std::size_t j = 1; j < n; ++j) cp = (cp << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
        last = cp;
        i += n;
    }
    return last;
}

std::size_t FirstMalformedOffset(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        if (s[i] >= 0x80) {
            const std::size_t n = WellFormedLength(text, i);
            if (n == 0) return i;
            i += n;
            continue;
        }
        // Skip eight bytes at a time while none has its high bit set.
        ++i;
        std::uint64_t word;
        while (i + 8 <= text.size()) {
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
    }
    return text.size();
}

}  // namespace runtime
