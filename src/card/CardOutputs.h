#pragma once
// What the card's outputs show after the calls made so far, and what a
// shift-register LED matrix wired to them would light: at each rising edge of
// analog output 1 the digital outputs' bits 0 to 4 become the newest column
// at the right edge and the older columns move one to the left.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace card {

inline constexpr int kMatrixRows = 5;      // bits 0..4 of a column, bit 0 the top row
inline constexpr int kMatrixColumns = 18;  // columns shifted in, the newest at the right
inline constexpr int kDigitalOutputs = 8;
inline constexpr int kStrobeThreshold = 128;  // analog 1 from below this to at least this shifts a column in

struct OpenDeviceCall {
    int address;
    int answer;
    bool operator==(const OpenDeviceCall&) const = default;
};

class CardOutputs {
public:
    // Each notes one call that the card library has just answered.
    void NoteOpenDevice(int address, int answer);
    void NoteWriteAllDigital(int word);
    void NoteOutputAnalogChannel(int channel, int level);
    // Which library answers the calls, as one line of text.
    void NoteLibrary(std::string description);

    // Digital output 1..8 is bit 0..7 of the word last written (all off before any write).
    bool DigitalOutput(int output) const;
    // The level last set on analog channel 1 or 2, 0 before any; 0 for another channel.
    int AnalogLevel(int channel) const;
    // Whether the LED at row 0..4 (top first), column 0..17 (left first) is lit; false outside.
    bool Lit(int row, int column) const;
    // The latest OpenDevice and its answer; nullopt before the first.
    std::optional<OpenDeviceCall> LatestOpen() const { return latestOpen_; }
    const std::string& Library() const { return library_; }

    // Grows with every noted call, so a reader can tell that something may have changed.
    std::uint64_t Changes() const { return changes_; }

private:
    int digitalWord_ = 0;
    std::array<int, 2> analog_{};
    std::array<std::uint8_t, kMatrixColumns> columns_{};  // bits 0..4 each, index 0 the leftmost
    std::optional<OpenDeviceCall> latestOpen_;
    std::string library_;
    std::uint64_t changes_ = 0;
};

}  // namespace card
