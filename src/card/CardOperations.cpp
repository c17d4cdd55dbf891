/*
 * Turns the player's terms, jumpers, column texts and strobes, into calls on the card library.
 * ConnectCard has to come first, since the writes go to the card last opened.
 */
#include "card/CardOperations.h"

#include <chrono>
#include <thread>

#include "runtime/IntegerText.h"
#include "runtime/Utf8Text.h"

namespace card {
namespace {

constexpr int kColumnBits = 5;                             // the column drives digital outputs 1..5
constexpr auto kShortWait = std::chrono::milliseconds(1);  // the strobe, and the pause after it

}  // namespace

// The jumpers count down from 3: none ticked gives 3, sk5 alone 2, sk6 alone 1, both 0.
int AddressFromJumpers(bool sk5Ticked, bool sk6Ticked) {
    int address = 3;
    if (sk5Ticked) address -= 1;
    if (sk6Ticked) address -= 2;
    return address;
}

std::optional<std::string> ConnectCard(CardLibrary& card, bool sk5Ticked, bool sk6Ticked) {
    const int address = AddressFromJumpers(sk5Ticked, sk6Ticked);
    const int answer = card.OpenDevice(address);
    if (answer == -1) return "Card " + runtime::IntToStr(address) + " not found";
    // The text names the address the library answered, not the one asked for. An answer outside -1
    // to 3 gives no text at all.
    if (answer >= 0 && answer <= 3) return "Card " + runtime::IntToStr(answer) + " connected";
    return std::nullopt;
}

// The first character is the lowest bit: "10100" gives 1 + 4 = 5. Characters after the fifth are
// ignored, and the three upper outputs are left out of the sum.
void WriteColumn(CardLibrary& card, const std::string& column) {
    int word = 0;
    for (int bit = 0; bit < kColumnBits; ++bit)
        word += runtime::StrToInt(runtime::CharacterAt(column, static_cast<std::size_t>(bit) + 1)) * (1 << bit);
    card.WriteAllDigital(word);
}

void StrobeHigh(CardLibrary& card) {
    card.OutputAnalogChannel(1, 255);
    card.OutputAnalogChannel(2, 255);
}

void StrobeLow(CardLibrary& card) {
    card.OutputAnalogChannel(1, 0);
    card.OutputAnalogChannel(2, 0);
}

// Sleeps instead of running the event loop, so no handler can cut in. A strobe already high is
// brought down first, then each dark column gets a full strobe; strobeHigh with 2 dark columns
// takes three steps, at least 6 ms.
void FinishWithoutEvents(CardLibrary& card, bool strobeHigh, int darkColumns) {
    const auto restOfStep = [&card] {
        std::this_thread::sleep_for(kShortWait);
        StrobeLow(card);
        WriteColumn(card, "00000000");
        std::this_thread::sleep_for(kShortWait);
    };
    if (strobeHigh) restOfStep();
    for (int c = 0; c < darkColumns; ++c) {
        WriteColumn(card, "00000000");
        StrobeHigh(card);
        restOfStep();
    }
}

}  // namespace card
