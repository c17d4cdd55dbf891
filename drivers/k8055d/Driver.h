#pragma once
// The library's bookkeeping: which cards are open, which one is current, and
// the outputs each card was last asked for, since every report sets them all.

#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include "Transport.h"

namespace k8055d {

// The contracts are those of k8055d.h.
class Driver {
public:
    using Clock = std::chrono::steady_clock;
    // How long a card that refused a write rests before a write tries to open it again.
    static constexpr Clock::duration kReopenInterval = std::chrono::seconds(1);
    // Time-outs in a row that close a card: one report lost on a slow bus
    // must not darken the matrix for the rest interval.
    static constexpr int kTimeOutsThatClose = 2;

    explicit Driver(Transport& transport, std::function<Clock::time_point()> now = Clock::now)
        : transport_(transport), now_(std::move(now)) {}

    int OpenDevice(int address);
    void WriteAllDigital(int word);
    void OutputAnalogChannel(int channel, int level);

private:
    struct Card {
        std::unique_ptr<Connection> connection;  // null while closed
        Outputs outputs;                         // kept across close and reopen
        Clock::time_point reopenAt{};            // while current and closed: no open before this
        int timeOutsInARow = 0;                  // of the writes on this connection
    };

    // Sends the current card all its outputs, opening it again first when it
    // was lost and has rested long enough; a refused report, or the second
    // time-out in a row, closes it.
    void SendCurrent();

    Transport& transport_;
    std::function<Clock::time_point()> now_;
    std::array<Card, kAddressCount> cards_;
    Card* current_ = nullptr;  // the card of the last OpenDevice that answered its address, or null
};

}  // namespace k8055d
