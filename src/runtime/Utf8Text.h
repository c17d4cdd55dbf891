#pragma once
// Text in the core is UTF-8; a "character" of a row or a column is a code
// point, never a byte. Malformed bytes count as one character each.

#include <cstddef>
#include <string>

namespace runtime {

// The k-th character (from 1), or empty text when the text is shorter.
std::string CharacterAt(const std::string& text, std::size_t k);

// The number of characters.
std::size_t CharacterCount(const std::string& text);

// The last character's code point (0 for empty text).
char32_t LastCodePoint(const std::string& text);

}  // namespace runtime
