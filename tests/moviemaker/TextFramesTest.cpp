// Text in the built-in font: glyphs, the scroller's frames and the still picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moviemaker/Making.h"
#include "moviemaker/Refusal.h"
#include "moviemaker/TextFrames.h"

namespace {

using moviemaker::Column;
using moviemaker::Frame;

// A frame's rows 0..4 as "0"/"1" strings, the way a movie file holds them.
std::vector<std::string> Rows(const Frame& frame) {
    std::vector<std::string> rows;
    for (int r = 0; r < 5; ++r) {
        std::string row;
        for (int c = 0; c < 18; ++c) row += frame.Lit(r, c) ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

bool Dark(const Frame& frame) {
    for (const auto c : frame.columns)
        if (c != 0) return false;
    return true;
}

std::string Refusal(const std::string& text) {
    try {
        moviemaker::TextColumns(text);
    } catch (const moviemaker::Refusal& refusal) {
        return refusal.what();
    }
    return "accepted";
}

// Lit columns of single glyphs: bit r is row r, top row bit 0.
TEST(FontTest, GlyphColumns) {
    struct Row {
        const char* text;
        std::vector<Column> columns;
    };
    const Row rows[] = {
        {"I", {0b10001, 0b11111, 0b10001}},
        {"W", {0b11111, 0b01000, 0b00100, 0b01000, 0b11111}},
        {"0", {0b11111, 0b10001, 0b11111}},
        {"\xE2\x82\xAC", {0b00100, 0b01110, 0b10101, 0b10101}},  // €
        {"\xC2\xB0", {0b00010, 0b00101, 0b00010}},                // °
        {"\xC3\xA4", {0b01001, 0b10100, 0b11101}},                // ä
        {"\xC3\x9F", {0b11110, 0b10101, 0b01010}},                // ß
        {" ", {0, 0, 0}},
        {".", {0b10000}},
        {"IW", {0b10001, 0b11111, 0b10001, 0, 0b11111, 0b01000, 0b00100, 0b01000, 0b11111}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(moviemaker::TextColumns(row.text), row.columns);
    }
}

// Every character the font promises has a glyph of one to five columns that
// lights something (but the blank).
TEST(FontTest, CoversPrintableAsciiUmlautsEuroDegree) {
    std::vector<char32_t> codes;
    for (char32_t c = 0x20; c < 0x7F; ++c) codes.push_back(c);
    for (char32_t c : {U'Ä', U'Ö', U'Ü', U'ä', U'ö', U'ü', U'ß', U'€', U'°'}) codes.push_back(c);
    for (const char32_t code : codes) {
        SCOPED_TRACE(static_cast<unsigned>(code));
        const auto* glyph = moviemaker::Glyph(code);
        ASSERT_NE(glyph, nullptr);
        EXPECT_GE(glyph->size(), 1u);
        EXPECT_LE(glyph->size(), 5u);
        bool lit = false;
        for (const Column c : *glyph) {
            EXPECT_EQ(c & ~0x1F, 0) << "a glyph lights a row the card does not drive";
            lit = lit || c != 0;
        }
        EXPECT_EQ(lit, code != U' ');
    }
    EXPECT_EQ(moviemaker::Glyph(U'\t'), nullptr);
    EXPECT_EQ(moviemaker::Glyph(U'é'), nullptr);
}

// The scroller: frame count, first and last frame, and that each frame is
// its predecessor moved one column left with the text's next column entering.
TEST(ScrollTest, EntersRightLeavesLeftOneColumnPerFrame) {
    struct Row {
        const char* name;
        std::string text;
        int width;
        std::vector<std::string> firstRows;  // rows 0..4 of frame 0
    };
    const std::string dark(18, '0');
    const std::string last = std::string(17, '0') + "1";
    const Row rows[] = {
        {"empty: one dark frame", "", 0, {dark, dark, dark, dark, dark}},
        {"I", "I", 3, {last, dark, dark, dark, last}},
        {"W", "W", 5, {last, last, last, last, last}},
        {"umlauts", "\xC3\x84\xC3\x96\xC3\x9C", 3 + 1 + 4 + 1 + 3, {last, dark, last, last, last}},
        {"euro", "\xE2\x82\xAC", 4, {dark, dark, last, dark, dark}},
        {"40 characters", "0123456789012345678901234567890123456789", 40 * 3 + 39, {last, last, last, last, last}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<Column> text = moviemaker::TextColumns(row.text);
        ASSERT_EQ(static_cast<int>(text.size()), row.width);
        const std::vector<Frame> frames = moviemaker::ScrollFrames(text, 80, 0);
        ASSERT_EQ(static_cast<int>(frames.size()), row.width == 0 ? 1 : row.width + 18);
        EXPECT_EQ(Rows(frames.front()), row.firstRows);
        EXPECT_TRUE(Dark(frames.back()));
        for (std::size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(frames[k].duration_ms, 80);
            if (k + 1 < frames.size()) {
                EXPECT_FALSE(Dark(frames[k])) << "frame " << k << " is dark before the end";
            }
            if (k == 0) continue;
            for (int d = 0; d < 17; ++d)
                ASSERT_EQ(frames[k].columns[d], frames[k - 1].columns[d + 1]) << "frame " << k << " column " << d;
            const Column entering = k < text.size() ? text[k] : 0;
            ASSERT_EQ(frames[k].columns[17], entering) << "frame " << k;
        }
    }
}

// --hold-ms is the duration of the frame where the text starts at column 0,
// or where it is centred when it fits; 0 holds none.
TEST(ScrollTest, HoldIsTheDurationOfTheStartingOrCentredFrame) {
    struct Row {
        const char* text;
        std::size_t held;
        int startColumn;  // where the text's first column stands in that frame
    };
    const Row rows[] = {
        {"I", 10, 7},                              // 3 columns, centred at 7..9
        {"MM0(", 17, 0},                           // 18 columns fill the matrix
        {"MM00", 17, 0},                           // 19 columns start at column 0
        {"0123456789012345678901234567890", 17, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto text = moviemaker::TextColumns(row.text);
        const auto frames = moviemaker::ScrollFrames(text, 50, 700);
        for (std::size_t k = 0; k < frames.size(); ++k)
            EXPECT_EQ(frames[k].duration_ms, k == row.held ? 700 : 50) << "frame " << k;
        const Frame& held = frames[row.held];
        for (int j = 0; j < static_cast<int>(text.size()) && row.startColumn + j < 18; ++j)
            EXPECT_EQ(held.columns[row.startColumn + j], text[j]) << "column " << j;
        if (row.startColumn > 0) {
            EXPECT_EQ(held.columns[row.startColumn - 1], 0);
        }
        for (const Frame& f : moviemaker::ScrollFrames(text, 50, 0)) EXPECT_EQ(f.duration_ms, 50);
    }
}

// --static: one centred frame of --hold-ms (1000 without it), for text of at
// most 18 columns.
TEST(StillTest, CentresTextThatFitsRefusesWiderText) {
    moviemaker::Options options;
    options.command = moviemaker::Options::Command::Text;
    options.still = true;
    options.text = "I";
    auto frames = moviemaker::TextMovieFrames(options);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].duration_ms, 1000);
    EXPECT_EQ(Rows(frames[0]), (std::vector<std::string>{"000000011100000000", "000000001000000000",
                                                         "000000001000000000", "000000001000000000",
                                                         "000000011100000000"}));

    options.hold_ms = 2500;
    options.text = "MM0(";  // 18 columns
    frames = moviemaker::TextMovieFrames(options);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].duration_ms, 2500);
    EXPECT_EQ(frames[0].columns[0], 0b11111);
    EXPECT_EQ(frames[0].columns[17], 0b10001);

    options.text = "MM00";  // 19 columns
    EXPECT_THROW(moviemaker::TextMovieFrames(options), moviemaker::Refusal);
}

// A character the font lacks is named with its position (a character's,
// not a byte's); text that is not UTF-8 is named by its byte.
TEST(FontTest, RefusesWhatTheFontLacks) {
    struct Row {
        std::string text;
        std::string refusal;
    };
    const Row rows[] = {
        {"\xC3\xA4" "b\xE2\x98\xBA" "c", "the font has no character '\xE2\x98\xBA' (U+263A) at position 3"},
        {"a\tb", "the font has no character (U+0009) at position 2"},
        {"\xC3\xA9t\xC3\xA9", "the font has no character '\xC3\xA9' (U+00E9) at position 1"},
        {"ab\xFF", "the text is not UTF-8 at byte 3"},
        {"ok", "accepted"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Refusal(row.text), row.refusal);
    }
}

}  // namespace
