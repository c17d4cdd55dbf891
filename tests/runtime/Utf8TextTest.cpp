#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Utf8Text.h"

namespace runtime {
namespace {

// Rows and columns count characters, never bytes; a malformed byte is one
// character of its own, so a broken file cannot shift the columns after it.
TEST(Utf8Text, CountsAndPicksCharactersNotBytes) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> characters;
    } rows[] = {
        {"empty", "", {}},
        {"ASCII", "101", {"1", "0", "1"}},
        {"two-byte umlauts", "äöü", {"ä", "ö", "ü"}},
        {"three-byte euro between ASCII", "a€b", {"a", "€", "b"}},
        {"four-byte emoji", "😀x", {"😀", "x"}},
        {"stray continuation bytes", "\x80\xBF", {"\x80", "\xBF"}},
        {"lead byte without continuation", "\xC3" "a", {"\xC3", "a"}},
        {"sequence cut at the end", "a\xE2\x82", {"a", "\xE2", "\x82"}},
        {"overlong lead bytes", "\xC0\x80", {"\xC0", "\x80"}},
        {"overlong three-byte form", "\xE0\x80\x80", {"\xE0", "\x80", "\x80"}},
        {"surrogate", "\xED\xA0\x80", {"\xED", "\xA0", "\x80"}},
        {"largest code point", "\xF4\x8F\xBF\xBF", {"\xF4\x8F\xBF\xBF"}},
        {"past the largest code point", "\xF4\x90\x80\x80", {"\xF4", "\x90", "\x80", "\x80"}},
        {"lead byte beyond Unicode", "\xF8\x80\x80", {"\xF8", "\x80", "\x80"}},
        {"four-byte lead beyond U+10FFFF", "\xF5\x80\x80\x80", {"\xF5", "\x80", "\x80", "\x80"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CharacterCount(row.text), row.characters.size());
        for (std::size_t k = 1; k <= row.characters.size(); ++k) EXPECT_EQ(CharacterAt(row.text, k), row.characters[k - 1]);
        EXPECT_EQ(CharacterAt(row.text, 0), "");
        EXPECT_EQ(CharacterAt(row.text, row.characters.size() + 1), "");
    }
}

// Where a text stops being well-formed: the offset of the first byte that
// starts no character, also when it sits right before, at or after an
// eight-byte boundary of the ASCII run in front of it.
TEST(Utf8Text, FindsTheFirstMalformedByte) {
    const std::string ascii15 = "<row>0101</row>";
    const struct {
        const char* name;
        std::string text;
        std::size_t offset;  // text.size(): well-formed throughout
    } rows[] = {
        {"empty", "", 0},
        {"ASCII only, longer than one step", ascii15 + ascii15, 30},
        {"NUL is a character", std::string("a\0b", 3), 3},
        {"every length of sequence", "ä€😀\xF4\x8F\xBF\xBF", 13},
        {"stray byte first", "\x80" + ascii15, 0},
        {"stray byte at offset 7", ascii15.substr(0, 7) + "\xFF" + ascii15, 7},
        {"stray byte at offset 8", ascii15.substr(0, 8) + "\xFF" + ascii15, 8},
        {"stray byte at offset 9", ascii15.substr(0, 9) + "\xFF" + ascii15, 9},
        {"stray byte at offset 16", ascii15 + "a\xFF" + ascii15, 16},
        {"malformed after well-formed ones", ascii15 + "äö\xC3" "a", 19},
        {"sequence cut at the end", ascii15 + "\xE2\x82", 15},
        {"overlong form", "ab\xC0\x80", 2},
        {"overlong three-byte form", "ab\xE0\x80\x80", 2},
        {"surrogate", "ab\xED\xA0\x80", 2},
        {"past the largest code point", "ab\xF4\x90\x80\x80", 2},
        {"lead byte beyond Unicode", "ab\xF5\x80\x80\x80", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FirstMalformedOffset(row.text), row.offset);
    }
}

}  // namespace
}  // namespace runtime
