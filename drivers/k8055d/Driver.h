#pragma once
// The library's bookkeeping: which cards are open, which one is current, and
// the outputs each card was last asked for, since every report sets them all.

#include <array>
#include <memory>

#include "Transport.h"

namespace k8055d {

// The contracts are those of k8055d.h.
class Driver {
public:
    explicit Driver(Transport& transport) : transport_(transport) {}

    int OpenDevice(int address);
    void WriteAllDigital(int word);
    void OutputAnalogChannel(int channel, int level);

private:
    struct Card {
        std::unique_ptr<Connection> connection;  // null while closed
        Outputs outputs;                         // kept across close and reopen
    };

    // Sends the current card all its outputs; a refused report closes the card.
    void SendCurrent();

    Transport& transport_;
    std::array<Card, kAddressCount> cards_;
    Card* current_ = nullptr;  // always an open card, or null
};

}  // namespace k8055d
