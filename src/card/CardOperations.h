#pragma once
// What the player's buttons do to the card, free of Qt: the player passes its
// check boxes and column text in and shows the status text that comes back.
// Nothing here waits for a connection: writes go to whatever the library has
// open, and the card is never closed.

#include <optional>
#include <string>

#include "card/CardLibrary.h"

namespace card {

// The card address the jumper boxes "sk5" and "sk6" stand for: none ticked 3, only sk5 2, only sk6 1, both 0.
int AddressFromJumpers(bool sk5Ticked, bool sk6Ticked);

// Opens the card at the boxes' address. Returns the new status text, "Card <requested address> not found"
// for -1 or "Card <answer> connected" for an answer 0..3; nullopt (keep the old text) for any other answer.
std::optional<std::string> ConnectCard(CardLibrary& card, bool sk5Ticked, bool sk6Ticked);

// Writes d1 + 2*d2 + 4*d3 + 8*d4 + 16*d5, where dk is the column's k-th character read as an
// integer; the word is neither masked nor clamped ("22222" gives 62). Characters past the fifth
// are ignored. Throws runtime::EConvertError for the first of the five that is not a single digit
// (a missing character reads as ''), and then writes nothing.
void WriteColumn(CardLibrary& card, const std::string& column);

// Both analog outputs to 255, channel 1 first.
void StrobeHigh(CardLibrary& card);

// Both analog outputs to 0, channel 1 first.
void StrobeLow(CardLibrary& card);

// For an end with no event loop left to wait in (the display is gone): when
// `strobeHigh`, completes the column step in progress (a whole 1 ms more of
// strobe, strobe low, all outputs off, a 1 ms pause), then shifts
// `darkColumns` dark columns in, each a whole column step. Waits by sleeping.
void FinishWithoutEvents(CardLibrary& card, bool strobeHigh, int darkColumns);

}  // namespace card
