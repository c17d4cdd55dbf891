#pragma once
// The USB side of the driver, kept this thin so the driver's bookkeeping can be
// tested against a fake card.

#include <memory>

#include "CardProtocol.h"

namespace k8055d {

// What became of a report.
enum class WriteResult {
    Taken,     // the card took all of it
    TimedOut,  // no answer within the time-out: a slow bus, or a card that hangs
    Failed,    // refused or cut short: typically unplugged
};

// One open card; destroying it closes the card.
class Connection {
public:
    virtual ~Connection() = default;
    virtual WriteResult Write(const Report& report) = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // The card at address 0..3, or nullptr when none answers there.
    virtual std::unique_ptr<Connection> Open(int address) = 0;
};

}  // namespace k8055d
