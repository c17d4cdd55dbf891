#pragma once
// Text in the core is UTF-8; a "character" of a row or a column is a code
// point, never a byte. Malformed bytes count as one character each.

#include <cstddef>
#include <string>
#include <string_view>

namespace runtime {

// The k-th character (from 1), or empty text when the text is shorter.
std::string CharacterAt(const std::string& text, std::size_t k);

// The number of characters.
std::size_t CharacterCount(const std::string& text);

// The last character's code point (0 for empty text).
char32_t LastCodePoint(const std::string& text);

// The offset of the first byte that does not start a well-formed character
// (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate, a code point past U+10FFFF), or text.size() when there is none.
// NUL is a well-formed character here. Runs of ASCII are passed eight bytes
// at a time, as files are mostly markup.
std::size_t FirstMalformedOffset(std::string_view text);

}  // namespace runtime
