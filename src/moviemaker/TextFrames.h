#pragma once
// Text in the built-in font, as columns and as the frames of a scroller or
// of a still picture.

#include <string>
#include <vector>

#include "Font5.h"
#include "Frame.h"

namespace moviemaker {

// The text's columns: its characters' glyphs with one dark column between
// neighbours. Throws Refusal naming a character the font lacks and its
// position (from 1), or the byte where the text is not UTF-8.
std::vector<Column> TextColumns(const std::string& utf8);

// The scroller: frame k shows the text shifted k columns left of where frame
// 0 shows only its first column, at column 17; the last frame is the first
// dark one after the text has left (a text of no columns is that one frame).
// Every frame lasts `step_ms`, but the held one lasts `hold_ms` when that is
// not 0: the frame where the text starts at column 0, or is centred when it
// is at most 18 columns wide.
std::vector<Frame> ScrollFrames(const std::vector<Column>& text, int step_ms, int hold_ms);

// The text centred in one frame of `duration_ms` (the odd column to spare
// goes to the right); a text wider than the matrix throws Refusal.
Frame StillFrame(const std::vector<Column>& text, int duration_ms);

}  // namespace moviemaker
