#pragma once
// One picture of a movie: the matrix's 18 columns, bit r of a column lit for
// row r (rows 0 to 7; the card drives rows 0 to 4), and its duration.

#include <array>
#include <cstdint>
#include <vector>

namespace moviemaker {

inline constexpr int kColumns = 18;
inline constexpr int kRows = 8;
// The rows the card drives, and so the rows text and default images use.
inline constexpr int kDrivenRows = 5;

struct Frame {
    std::array<std::uint8_t, kColumns> columns{};
    // Wider than a frame's duration in the file may be: merged frames add up,
    // and the writer refuses what the file cannot hold.
    std::int64_t duration_ms = 0;

    bool SamePicture(const Frame& other) const { return columns == other.columns; }
    bool Lit(int row, int column) const { return (columns[static_cast<std::size_t>(column)] >> row) & 1; }
};

// Appends `frame`, or adds its duration to the last frame when that shows the
// same picture.
void AppendMerged(std::vector<Frame>& frames, const Frame& frame);

}  // namespace moviemaker
