#pragma once
// The USB side of the driver, kept this thin so the driver's bookkeeping can be
// tested against a fake card.

#include <memory>

#include "CardProtocol.h"

namespace k8055d {

// One open card; destroying it closes the card.
class Connection {
public:
    virtual ~Connection() = default;
    // False when the card did not take the report (typically unplugged).
    virtual bool Write(const Report& report) = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // The card at address 0..3, or nullptr when none answers there.
    virtual std::unique_ptr<Connection> Open(int address) = 0;
};

}  // namespace k8055d
