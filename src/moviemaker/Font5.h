#pragma once
// The built-in font: glyphs five pixels high for the rows the card drives
// (rows 0 to 4), printable ASCII, ÄÖÜäöüß, € and °. A glyph is its columns,
// left to right; bit r of a column is row r, bit 0 the top row.

#include <cstdint>
#include <vector>

namespace moviemaker {

using Column = std::uint8_t;

// The glyph's columns (one to five), or nullptr when the font lacks `code`.
const std::vector<Column>* Glyph(char32_t code);

}  // namespace moviemaker
