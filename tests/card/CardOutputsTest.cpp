// The outputs and the matrix that call sequences leave in CardOutputs, and the
// decorator that feeds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "card/CardLibraryLookup.h"
#include "card/CardOperations.h"
#include "card/CardOutputs.h"
#include "card/K8055dLibrary.h"
#include "card/WatchedCard.h"
#include "support/RecordingCard.h"

namespace card {
namespace {

using testsupport::RecordingCard;

using Calls = std::function<void(CardLibrary&)>;

// Sends a frame's rows the way playback does: per column its string of the
// rows' characters, the strobe up and down, then all outputs off.
void SendColumns(CardLibrary& card, const std::vector<std::string>& rows, std::size_t first, std::size_t count) {
    for (std::size_t c = first; c < first + count; ++c) {
        std::string column;
        for (const auto& row : rows) column += row[c];
        WriteColumn(card, column);
        StrobeHigh(card);
        StrobeLow(card);
        WriteColumn(card, "00000000");
    }
}

// The matrix as five rows of "0"/"1", top row first, as a movie file writes them.
std::vector<std::string> Matrix(const CardOutputs& outputs) {
    std::vector<std::string> rows;
    for (int r = 0; r < kMatrixRows; ++r) {
        std::string row;
        for (int c = 0; c < kMatrixColumns; ++c) row += outputs.Lit(r, c) ? '1' : '0';
        rows.push_back(row);
    }
    return rows;
}

// Digital outputs 1..8 as "0"/"1", output 1 first.
std::string Digital(const CardOutputs& outputs) {
    std::string lamps;
    for (int o = 1; o <= kDigitalOutputs; ++o) lamps += outputs.DigitalOutput(o) ? '1' : '0';
    return lamps;
}

const std::vector<std::string> kFrame = {
    "101010101010101010", "110011001100110011", "000000000000000001", "100000000000000000",
    "111111111000000000",
    // Rows 5..7 reach the column strings but never the card.
    "111111111111111111", "111111111111111111", "111111111111111111"};
const std::string kDark(kMatrixColumns, '0');
const std::vector<std::string> kAllDark(kMatrixRows, kDark);

// Rows of an 18-column matrix from five rows whose columns are given right-aligned.
std::vector<std::string> RightAligned(const std::vector<std::string>& columns) {
    std::vector<std::string> rows;
    for (const auto& r : columns) rows.push_back(std::string(kMatrixColumns - r.size(), '0') + r);
    return rows;
}

// What call sequences leave on the outputs and the matrix.
TEST(CardOutputs, CallSequencesGiveMatrixAndOutputs) {
    const struct {
        const char* name;
        Calls calls;
        std::vector<std::string> matrix;
        std::string digital;
        int analog1, analog2;
    } rows[] = {
        {"nothing sent: all dark", [](CardLibrary&) {}, kAllDark, "00000000", 0, 0},
        {"a full frame shows its rows 0 to 4 as they stand in the file",
         [](CardLibrary& card) { SendColumns(card, kFrame, 0, 18); },
         {kFrame.begin(), kFrame.begin() + kMatrixRows}, "00000000", 0, 0},
        {"a partial frame fills from the right",
         [](CardLibrary& card) { SendColumns(card, kFrame, 0, 3); }, RightAligned({"101", "110", "000", "100", "111"}),
         "00000000", 0, 0},
        {"a partial frame after a full one moves the older columns left",
         [](CardLibrary& card) {
             SendColumns(card, kFrame, 0, 18);
             SendColumns(card, kAllDark, 0, 4);
         },
         {"101010101010100000", "110011001100110000", "000000000000010000", "000000000000000000",
          "111110000000000000"},
         "00000000", 0, 0},
        {"a column still on the outputs, strobe high",
         [](CardLibrary& card) {
             WriteColumn(card, "10110111");
             StrobeHigh(card);
         },
         RightAligned({"1", "0", "1", "1", "0"}), "10110000", 255, 255},
        {"strobes without a rising edge shift nothing",
         [](CardLibrary& card) {
             card.WriteAllDigital(31);
             card.OutputAnalogChannel(1, 255);  // the one rising edge
             card.OutputAnalogChannel(1, 255);
             card.OutputAnalogChannel(1, 200);
             card.WriteAllDigital(0);
             card.OutputAnalogChannel(1, 128);
         },
         RightAligned({"1", "1", "1", "1", "1"}), "00000000", 128, 0},
        {"channel 2 alone shifts nothing",
         [](CardLibrary& card) {
             card.WriteAllDigital(31);
             card.OutputAnalogChannel(2, 255);
             card.OutputAnalogChannel(2, 0);
             card.OutputAnalogChannel(2, 255);
         },
         kAllDark, "11111000", 0, 255},
        {"levels between 0 and 255: the edge is from below 128 to 128 or more",
         [](CardLibrary& card) {
             card.WriteAllDigital(1);
             card.OutputAnalogChannel(1, 127);  // no edge
             card.WriteAllDigital(2);
             card.OutputAnalogChannel(1, 128);  // edge
             card.WriteAllDigital(4);
             card.OutputAnalogChannel(1, 127);
             card.OutputAnalogChannel(1, 254);  // edge
             card.WriteAllDigital(8);
             card.OutputAnalogChannel(1, 64);
         },
         RightAligned({"00", "10", "01", "00", "00"}), "00010000", 64, 0},
        {"bits 5 to 7 light lamps but never the matrix, a word past 8 bits shows its low 8",
         [](CardLibrary& card) {
             card.WriteAllDigital(0x1E1);
             card.OutputAnalogChannel(1, 255);
         },
         RightAligned({"1", "0", "0", "0", "0"}), "10000111", 255, 0},
        {"channels other than 1 and 2 change no level",
         [](CardLibrary& card) {
             card.WriteAllDigital(31);
             card.OutputAnalogChannel(0, 255);
             card.OutputAnalogChannel(3, 255);
         },
         kAllDark, "11111000", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingCard library;
        CardOutputs outputs;
        WatchedCard card(library, outputs);
        row.calls(card);
        EXPECT_EQ(Matrix(outputs), row.matrix);
        EXPECT_EQ(Digital(outputs), row.digital);
        EXPECT_EQ(outputs.AnalogLevel(1), row.analog1);
        EXPECT_EQ(outputs.AnalogLevel(2), row.analog2);
        EXPECT_EQ(outputs.Changes(), library.calls.size());
    }
}

// The latest OpenDevice with its answer, whatever the answer.
TEST(CardOutputs, KeepsTheLatestOpenDeviceAndItsAnswer) {
    RecordingCard library;
    CardOutputs outputs;
    WatchedCard card(library, outputs);
    EXPECT_FALSE(outputs.LatestOpen().has_value());
    const struct {
        int address, answer;
    } opens[] = {{0, -1}, {1, 2}, {3, 7}};
    for (const auto& open : opens) {
        library.openAnswer = open.answer;
        EXPECT_EQ(card.OpenDevice(open.address), open.answer);
        ASSERT_TRUE(outputs.LatestOpen().has_value());
        EXPECT_EQ(outputs.LatestOpen()->address, open.address);
        EXPECT_EQ(outputs.LatestOpen()->answer, open.answer);
    }
    card.WriteAllDigital(3);
    EXPECT_EQ(outputs.LatestOpen()->address, 3);
}

// Every call reaches the library unchanged and in order, before the watch notes it.
TEST(WatchedCard, ForwardsEveryCallUnchangedAndInOrder) {
    RecordingCard library;
    CardOutputs outputs;
    std::vector<std::uint64_t> changesSeen;  // what the watch had noted when each call arrived
    library.onCall = [&](const testsupport::CardCall&) { changesSeen.push_back(outputs.Changes()); };
    library.openAnswer = 2;
    int described = 0;
    WatchedCard card(library, outputs, [&] { return "library " + std::to_string(++described); });
    EXPECT_EQ(outputs.Library(), "library 1");
    const std::uint64_t atStart = outputs.Changes();

    EXPECT_EQ(card.OpenDevice(1), 2);
    card.WriteAllDigital(-5);
    card.OutputAnalogChannel(2, 300);
    card.OutputAnalogChannel(7, -1);
    card.WriteAllDigital(1 << 20);
    card.OpenDevice(-9);
    EXPECT_EQ(library.Trace(), (std::vector<std::string>{"open 1", "word -5", "analog 2 300", "analog 7 -1",
                                                          "word 1048576", "open -9"}));
    // Each call found the watch as the calls before it had left it.
    ASSERT_EQ(changesSeen.size(), 6u);
    EXPECT_EQ(changesSeen[0], atStart);
    for (std::size_t i = 1; i < changesSeen.size(); ++i)
        EXPECT_GT(changesSeen[i], changesSeen[i - 1]) << "call " << i;
    // Asked again after the first call only: the lookup happens once, at the first call.
    EXPECT_EQ(outputs.Library(), "library 2");
    EXPECT_EQ(described, 2);
}

// With no library to load, the stand-in answers, and the watch still shows every call.
TEST(WatchedCard, ShowsTheOutputsOfTheStandIn) {
    // The lookup's own candidates, search path included: only a library that
    // is really there keeps the stand-in from answering.
    const char* ldLibraryPath = std::getenv("LD_LIBRARY_PATH");
    for (const auto& candidate : CardLibraryCandidates(ProgramDirectory(), ldLibraryPath ? ldLibraryPath : ""))
        if (std::filesystem::exists(candidate)) GTEST_SKIP() << candidate << " exists, so no stand-in would answer";
    K8055dLibrary library;
    CardOutputs outputs;
    WatchedCard card(library, outputs, [&] { return DescribeLibrary(library); });
    EXPECT_EQ(outputs.Library(), "libk8055d.so is looked up at the first card call");

    EXPECT_EQ(card.OpenDevice(0), -1);
    SendColumns(card, kFrame, 0, 18);
    EXPECT_EQ(outputs.Library(), "Stand-in: no usable libk8055d.so, nothing reaches a card");
    EXPECT_EQ(outputs.LatestOpen()->answer, -1);
    EXPECT_EQ(Matrix(outputs), std::vector<std::string>(kFrame.begin(), kFrame.begin() + kMatrixRows));
}

}  // namespace
}  // namespace card
