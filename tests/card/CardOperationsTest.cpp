/*
 * Checks the card operations against a recording card that keeps each call as a line of text, so a
 * test compares both what was sent and in which order. Most tests are tables: each row gets a new
 * RecordingCard, runs one operation and compares the whole trace, which also catches surplus
 * calls. Where an operation returns a text or throws, that is compared as well. The last test also
 * stamps each call with the time, to check the waits between calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "card/CardOperations.h"
#include "runtime/Exceptions.h"
#include "support/RecordingCard.h"

namespace card {
namespace {

using testsupport::RecordingCard;

// The boxes pick the address asked for; the library's answer picks the status text.
TEST(ConnectCard, AsksTheBoxesAddressAndReportsTheAnswer) {
    // An unticked sk5 adds 1 to the address and an unticked sk6 adds 2, so ticking only sk5 gives
    // 0 + 2 = 2. The answer is set apart from the address, which shows which of the two each text
    // names.
    const struct {
        const char* name;
        bool sk5, sk6;
        int answer;
        const char* expectedCall;
        // Empty means the caller keeps its old text; the rows expect that for -2 and 4, just
        // outside the answers -1 to 3.
        std::optional<std::string> expectedText;
    } rows[] = {
        {"both ticked is address 0", true, true, 0, "open 0", "Card 0 connected"},
        {"only sk6 is address 1", false, true, 1, "open 1", "Card 1 connected"},
        {"only sk5 is address 2", true, false, 2, "open 2", "Card 2 connected"},
        {"none ticked is address 3", false, false, 3, "open 3", "Card 3 connected"},
        {"not found names the address asked for", false, false, -1, "open 3", "Card 3 not found"},
        {"not found at address 0", true, true, -1, "open 0", "Card 0 not found"},
        {"connected names the address answered", false, true, 2, "open 1", "Card 2 connected"},
        {"answer 0 for another address", true, false, 0, "open 2", "Card 0 connected"},
        {"-2 keeps the old text", false, false, -2, "open 3", std::nullopt},
        {"4 keeps the old text", true, true, 4, "open 0", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingCard card;
        card.openAnswer = row.answer;
        EXPECT_EQ(ConnectCard(card, row.sk5, row.sk6), row.expectedText);
        // Exactly one open is expected, even when the answer gives no text.
        EXPECT_EQ(card.Trace(), std::vector<std::string>{row.expectedCall});
    }
}

// The first five characters weigh 1, 2, 4, 8, 16; a bad one stops everything before the write.
TEST(WriteColumn, WritesTheWeightedDigitsOrThrowsForTheFirstBadCharacter) {
    // "01234" gives 0*1 + 1*2 + 2*4 + 3*8 + 4*16 = 98, and "99999" gives 9*31 = 279, which shows
    // that the sum is not cut to 8 bits. In each row exactly one of the two expectations is null.
    const struct {
        const char* name;
        const char* column;
        const char* expectedCall;   // null when nothing may be written
        const char* expectedError;  // null when the write must happen
    } rows[] = {
        {"first character is bit 0", "10000000", "word 1", nullptr},
        {"fifth character is bit 4", "00001000", "word 16", nullptr},
        {"characters past the fifth are never read", "11111111", "word 31", nullptr},
        {"past the fifth may be anything", "00000xä ", "word 0", nullptr},
        {"digits above 1 are weighted, not masked", "22222", "word 62", nullptr},
        {"nines", "99999", "word 279", nullptr},
        {"weights in order", "01234", "word 98", nullptr},
        {"a missing fifth character", "1111", nullptr, "'' ist kein gültiger Integerwert"},
        {"an empty column", "", nullptr, "'' ist kein gültiger Integerwert"},
        {"a hex prefix is not a digit", "0x000000", nullptr, "'x' ist kein gültiger Integerwert"},
        {"the first bad character wins over a missing one", "1$", nullptr, "'$' ist kein gültiger Integerwert"},
        {"a multibyte character is one character", "1ä000", nullptr, "'ä' ist kein gültiger Integerwert"},
        {"a blank", "0 000", nullptr, "' ' ist kein gültiger Integerwert"},
        {"a lone sign", "000-0", nullptr, "'-' ist kein gültiger Integerwert"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingCard card;
        // The expected traces contain no open, so opening the card this way must not be recorded.
        card.OpenAt(0);
        if (row.expectedError == nullptr) {
            WriteColumn(card, row.column);
            EXPECT_EQ(card.Trace(), std::vector<std::string>{row.expectedCall});
            continue;
        }
        // The catch gives access to the message, which must name the offending character. An
        // exception of another type is not caught here and fails the test.
        try {
            WriteColumn(card, row.column);
            ADD_FAILURE() << "no EConvertError";
        } catch (const runtime::EConvertError& error) {
            EXPECT_EQ(error.Message(), row.expectedError);
        }
        // All five characters must be converted before anything is sent, so a bad one leaves the
        // outputs as they were.
        EXPECT_EQ(card.Trace(), std::vector<std::string>{});
    }
}

// Both analog outputs move together, channel 1 first.
TEST(Strobe, SetsBothAnalogChannelsInOrder) {
    // The order matters to the display: CardOutputs shifts a column in on the rising edge of
    // channel 1.
    const struct {
        const char* name;
        void (*strobe)(CardLibrary&);
        std::vector<std::string> expectedCalls;
    } rows[] = {
        {"high", StrobeHigh, {"analog 1 255", "analog 2 255"}},
        {"low", StrobeLow, {"analog 1 0", "analog 2 0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingCard card;
        card.OpenAt(3);
        row.strobe(card);
        EXPECT_EQ(card.Trace(), row.expectedCalls);
    }
}

// With no event loop left, the column step in progress is completed and dark
// columns follow, every strobe and pause a whole millisecond.
TEST(FinishWithoutEvents, CompletesTheColumnStepThenDarkens) {
    // The second half of a column step: both strobes down, then all outputs off. A dark column is
    // a whole step of six calls whose word is 0.
    const std::vector<std::string> rest = {"analog 1 0", "analog 2 0", "word 0"};
    std::vector<std::string> dark = {"word 0", "analog 1 255", "analog 2 255"};
    dark.insert(dark.end(), rest.begin(), rest.end());
    const auto joined = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const struct {
        const char* name;
        // True when the operation takes over between the strobe going up and coming down, so three
        // calls of that step are still owed.
        bool strobeHigh;
        int darkColumns;
        std::vector<std::string> expectedCalls;
    } rows[] = {
        {"strobe high: its step completes", true, 0, rest},
        {"strobe high, then two dark columns", true, 2, joined({rest, dark, dark})},
        {"between steps: the dark columns alone", false, 2, joined({dark, dark})},
        {"between steps, none asked: nothing", false, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingCard card;
        card.OpenAt(0);
        using Clock = std::chrono::steady_clock;
        std::vector<Clock::time_point> at;
        // Each time stamp has the same index as its call in the trace, so the positions below can
        // be read off the expected calls.
        card.onCall = [&at](const testsupport::CardCall&) { at.push_back(Clock::now()); };
        const auto start = Clock::now();
        FinishWithoutEvents(card, row.strobeHigh, row.darkColumns);
        const auto end = Clock::now();
        EXPECT_EQ(card.Trace(), row.expectedCalls);
        // Strobe high to low, and "all off" to the next call (or the end).
        const auto next = [&](std::size_t i) { return i + 1 < at.size() ? at[i + 1] : end; };
        std::vector<std::pair<Clock::time_point, Clock::time_point>> waits;
        std::size_t column = 0;
        // The rest is three calls: the strobe must stay high from the start until at[0], and the
        // pause follows "word 0" at at[2]. The size check avoids reading past the end when too few
        // calls came.
        if (row.strobeHigh && at.size() >= 3) {
            waits.push_back({start, at[0]});
            waits.push_back({at[2], next(2)});
            column = 3;
        }
        // Within a step, +1 is channel 1 going high, +3 is it going low and +5 is "all off". With
        // the strobe high and two dark columns there are 3 + 12 = 15 calls, so the steps begin at
        // 3 and 9 and six waits are checked in all.
        for (; column + 6 <= at.size(); column += 6) {
            waits.push_back({at[column + 1], at[column + 3]});
            waits.push_back({at[column + 5], next(column + 5)});
        }
        // Only the lower bound is checked, since a busy machine can stretch any wait.
        for (const auto& [from, to] : waits) EXPECT_GE(to - from, std::chrono::milliseconds(1));
    }
}

}  // namespace
}  // namespace card
