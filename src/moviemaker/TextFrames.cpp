/*
 * Text becomes picture in two steps: TextColumns checks the UTF-8 and strings the glyphs into one
 * flat run of columns, then ScrollFrames or StillFrame copies that run into frames. Both take the
 * resting column from HoldColumn, so a text that fits rests in the same place scrolled or still.
 * Nothing is kept between calls.
 */
#include "TextFrames.h"

#include <cstdio>

#include "Refusal.h"
#include "runtime/Utf8Text.h"

namespace moviemaker {
namespace {

std::string CodeName(char32_t code) {
    // "U+", at most eight hex digits and the closing null take 11 bytes.
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return name;
}

// The display column where a text of `width` columns starts when it is
// centred or, when wider than the matrix, where it starts at column 0.
int HoldColumn(int width) { return width <= kColumns ? (kColumns - width) / 2 : 0; }

}  // namespace

std::vector<Column> TextColumns(const std::string& utf8) {
    const std::size_t malformed = runtime::FirstMalformedOffset(utf8);
    if (malformed < utf8.size()) throw Refusal("the text is not UTF-8 at byte " + std::to_string(malformed + 1));
    std::vector<Column> columns;
    std::size_t position = 1;
    for (std::size_t i = 0; i < utf8.size(); ++position) {
        // Four bytes are the longest UTF-8 character; the slice may cut into the next one, but
        // only its first character is used. `i` counts bytes, `position` characters.
        const std::string character = runtime::CharacterAt(utf8.substr(i, 4), 1);
        const std::size_t n = character.size();
        const char32_t code = runtime::LastCodePoint(character);
        const std::vector<Column>* glyph = Glyph(code);
        if (!glyph) {
            // A control character is named by its code alone, since a line feed inside the quotes
            // would split the message.
            const std::string shown = code < 0x20 || code == 0x7F ? "" : "'" + character + "' ";
            throw Refusal("the font has no character " + shown + "(" + CodeName(code) + ") at position " +
                          std::to_string(position));
        }
        // Glyphs 5 and 3 columns wide give 5 + 1 + 3 = 9 columns.
        if (!columns.empty()) columns.push_back(0);
        columns.insert(columns.end(), glyph->begin(), glyph->end());
        i += n;
    }
    return columns;
}

std::vector<Frame> ScrollFrames(const std::vector<Column>& text, int step_ms, int hold_ms) {
    const int width = static_cast<int>(text.size());
    if (width == 0) return {Frame{{}, hold_ms > 0 ? hold_ms : step_ms}};
    const int count = width + kColumns;
    // Text column 0 stands at display column 17 - k in frame k. Ten columns centre at 4, so frame
    // 13 of the 28 is held; a text of 30 columns is held in frame 17.
    const int held = kColumns - 1 - HoldColumn(width);
    std::vector<Frame> frames(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        Frame& frame = frames[static_cast<std::size_t>(k)];
        for (int d = 0; d < kColumns; ++d) {
            const int j = d - (kColumns - 1) + k;
            if (j >= 0 && j < width) frame.columns[static_cast<std::size_t>(d)] = text[static_cast<std::size_t>(j)];
        }
        frame.duration_ms = k == held && hold_ms > 0 ? hold_ms : step_ms;
    }
    return frames;
}

Frame StillFrame(const std::vector<Column>& text, int duration_ms) {
    const int width = static_cast<int>(text.size());
    if (width > kColumns)
        throw Refusal("the text is " + std::to_string(width) + " columns wide; --static takes at most " +
                      std::to_string(kColumns));
    Frame frame;
    // Seven columns start at 5, which leaves five dark columns on the left and six on the right.
    const int start = HoldColumn(width);
    for (int j = 0; j < width; ++j)
        frame.columns[static_cast<std::size_t>(start + j)] = text[static_cast<std::size_t>(j)];
    frame.duration_ms = duration_ms;
    return frame;
}

}  // namespace moviemaker
