#include "Utf8Text.h"

namespace runtime {
namespace {

// Length of the well-formed sequence starting at i, or 1 for a stray byte.
std::size_t SequenceLength(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (n == 1 || i + n > text.size()) return 1;
    for (std::size_t j = 1; j < n; ++j)
        if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return 1;
    return n;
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

}  // namespace runtime
