// The movie file's text, read back by the player's own document classes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "moviemaker/MovieText.h"
#include "moviemaker/Refusal.h"
#include "support/MovieFile.h"
#include "support/TempFolder.h"

namespace {

using moviemaker::Frame;

// Columns not passed keep the value a new Frame gives them, which the row strings below expect to
// be dark. The copy does not check the count, so pass at most the matrix's 18 columns.
Frame Picture(std::vector<std::uint8_t> columns, std::int64_t duration_ms) {
    Frame f;
    for (std::size_t c = 0; c < columns.size(); ++c) f.columns[c] = columns[c];
    f.duration_ms = duration_ms;
    return f;
}

TEST(MovieTextTest, ThePlayerReadsHeaderListingAndRows) {
    testsupport::TempFolder folder;
    // Bit r of a column is row r: 0b00000001 in column 0 lights the first place of row 0, and
    // 0b10000000 in column 1 the second place of row 7. The durations add up to the 1000 expected
    // for the whole movie.
    const std::vector<Frame> frames = {Picture({0b00000001, 0b10000000}, 80), Picture({0, 0, 0b11111}, 920)};
    // The title mixes XML markup characters, quotes and a two-byte UTF-8 character, so it comes
    // back equal only if it is escaped and encoded properly.
    const std::string file = folder.Write("m.xml", moviemaker::MovieText(frames, "Fish & <Chips> \"\xC3\xA4\""));

    const testsupport::MovieFile m = testsupport::ReadMovieFile(file);
    EXPECT_EQ(m.title, "Fish & <Chips> \"\xC3\xA4\"");
    EXPECT_EQ(m.creator, "led-matrix-movie");
    for (const std::string& empty : {m.description, m.author, m.email, m.loop}) EXPECT_EQ(empty, "");
    EXPECT_EQ(m.duration, 1000);
    EXPECT_EQ(m.frameCount, 2);
    EXPECT_EQ(m.width, 18);
    EXPECT_EQ(m.height, 8);
    EXPECT_EQ(m.bits, 1);
    ASSERT_EQ(m.frames.size(), 2u);
    EXPECT_EQ(m.frames[0].duration, 80);
    EXPECT_EQ(m.frames[0].rows, testsupport::Rows({"100000000000000000", "000000000000000000", "000000000000000000",
                                                   "000000000000000000", "000000000000000000", "000000000000000000",
                                                   "000000000000000000", "010000000000000000"}));
    EXPECT_EQ(m.frames[1].duration, 920);
    // 0b11111 in column 2 lights rows 0 to 4, hence the third place in each of these five strings.
    EXPECT_EQ(m.frames[1].rows, testsupport::Rows({"001000000000000000", "001000000000000000", "001000000000000000",
                                                   "001000000000000000", "001000000000000000"}));
}

// Durations are 32-bit integers in the file; what does not fit is refused.
TEST(MovieTextTest, RefusesDurationsBeyondTheFilesIntegers) {
    // Kept in 64 bits so that max + 1 below is a real value and does not overflow.
    const std::int64_t max = std::numeric_limits<std::int32_t>::max();
    struct Row {
        const char* name;
        std::vector<std::int64_t> durations;
        bool refused;
    };
    const Row rows[] = {
        {"one frame at the limit", {max}, false},
        {"one frame past it (merged frames add up)", {max + 1}, true},
        {"the sum past it", {max - 10, 11}, true},
        {"the sum at it", {max - 10, 10}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Frame> frames;
        // The index serves as the first column, so two frames of one row differ and are never
        // identical neighbours.
        for (std::size_t i = 0; i < row.durations.size(); ++i)
            frames.push_back(Picture({static_cast<std::uint8_t>(i)}, row.durations[i]));
        bool refused = false;
        try {
            moviemaker::MovieText(frames, "t");
        } catch (const moviemaker::Refusal&) {
            refused = true;
        }
        EXPECT_EQ(refused, row.refused);
    }
}

// Identical neighbours become one frame with the durations added.
TEST(MovieTextTest, MergesIdenticalNeighboursOnly) {
    std::vector<Frame> frames;
    // Only the last frame is a candidate for merging: 10 + 20 gives 30, 40 stands alone, and 80 +
    // 160 gives 240 without joining the first, equal picture.
    for (const auto& [column, duration] : std::vector<std::pair<int, int>>{{1, 10}, {1, 20}, {2, 40}, {1, 80}, {1, 160}})
        moviemaker::AppendMerged(frames, Picture({static_cast<std::uint8_t>(column)}, duration));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].duration_ms, 30);
    EXPECT_EQ(frames[1].duration_ms, 40);
    EXPECT_EQ(frames[2].duration_ms, 240);
}

}  // namespace
