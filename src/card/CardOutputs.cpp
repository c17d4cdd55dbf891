/*
 * Keeps a running picture of the card's outputs: the note methods store the latest word, levels
 * and answer, and the readers decode them on demand. A word must be noted before the strobe rises,
 * because only that edge copies it into the columns.
 */
#include "card/CardOutputs.h"

#include <algorithm>
#include <utility>

namespace card {

void CardOutputs::NoteOpenDevice(int address, int answer) {
    latestOpen_ = OpenDeviceCall{address, answer};
    ++changes_;
}

void CardOutputs::NoteWriteAllDigital(int word) {
    digitalWord_ = word;
    ++changes_;
}

void CardOutputs::NoteOutputAnalogChannel(int channel, int level) {
    ++changes_;
    if (channel != 1 && channel != 2) return;
    int& current = analog_[static_cast<std::size_t>(channel - 1)];
    // Compares against the level before this call, so it has to precede the assignment below: 0 to
    // 255 shifts once, 255 to 255 not at all.
    const bool risingEdge = channel == 1 && current < kStrobeThreshold && level >= kStrobeThreshold;
    current = level;
    if (!risingEdge) return;
    std::shift_left(columns_.begin(), columns_.end(), 1);
    // Word 62 masked with 31 leaves 30, so the top row stays dark and the other four light.
    columns_.back() = static_cast<std::uint8_t>(digitalWord_ & ((1 << kMatrixRows) - 1));
}

void CardOutputs::NoteLibrary(std::string description) {
    library_ = std::move(description);
    ++changes_;
}

bool CardOutputs::DigitalOutput(int output) const {
    return output >= 1 && output <= kDigitalOutputs && ((digitalWord_ >> (output - 1)) & 1) != 0;
}

int CardOutputs::AnalogLevel(int channel) const {
    return channel == 1 || channel == 2 ? analog_[static_cast<std::size_t>(channel - 1)] : 0;
}

bool CardOutputs::Lit(int row, int column) const {
    if (row < 0 || row >= kMatrixRows || column < 0 || column >= kMatrixColumns) return false;
    return ((columns_[static_cast<std::size_t>(column)] >> row) & 1) != 0;
}

}  // namespace card
