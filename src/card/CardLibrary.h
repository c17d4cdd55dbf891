#pragma once
// The three calls the player makes on the card library. The player holds the
// real binding; tests inject a recording card.

namespace card {

class CardLibrary {
public:
    virtual ~CardLibrary() = default;
    // The address when the card there is open, -1 when none answers; another library may answer anything.
    virtual int OpenDevice(int address) = 0;
    // Sets the eight digital outputs of the card last opened.
    virtual void WriteAllDigital(int word) = 0;
    // Sets analog output channel 1 or 2 of the card last opened.
    virtual void OutputAnalogChannel(int channel, int level) = 0;
};

}  // namespace card
