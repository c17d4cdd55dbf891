#pragma once
// Cards reached through hidapi's hidraw backend.

#include "Transport.h"

namespace k8055d {

class HidTransport final : public Transport {
public:
    HidTransport() = default;
    ~HidTransport() override;  // ends hidapi if Open started it; close every Connection first
    HidTransport(const HidTransport&) = delete;
    HidTransport& operator=(const HidTransport&) = delete;

    // Starts hidapi at the first call, so loading the library touches no device.
    std::unique_ptr<Connection> Open(int address) override;

private:
    bool started_ = false;
};

}  // namespace k8055d
