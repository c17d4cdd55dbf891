#pragma once
// Character references (&#...; and &#x...;) to code points that XML does not
// allow as characters. The parser would decode them into anything at all: a
// NUL that cuts a value short, control characters, surrogate halves that are
// no UTF-8.

#include <cstddef>
#include <optional>
#include <string_view>

namespace xml {

// The byte offset of the first reference in `text` to a code point outside
// XML's characters (tab, line feed, carriage return, U+0020..U+D7FF,
// U+E000..U+FFFD, U+10000..U+10FFFF), or nullopt. Comments, CDATA sections
// and processing instructions hold no references; what only looks like a
// reference (no digits, no closing ";") is left to the parser.
std::optional<std::size_t> FindForbiddenCharacterReference(std::string_view text);

}  // namespace xml
