#pragma once
// Everything we know about how the card talks over USB lives here. It comes from
// public descriptions of the card, not from hardware at hand: when a real card
// disagrees, this is the file to change.

#include <array>
#include <cstddef>
#include <cstdint>

namespace k8055d {

inline constexpr std::uint16_t kVendorId = 0x10CF;
inline constexpr std::uint16_t kFirstProductId = 0x5500;  // the card at address a answers as 0x5500 + a
inline constexpr int kAddressCount = 4;                   // the jumpers SK5 and SK6 choose 0..3
inline constexpr int kInterface = 0;                      // its one interface, with an interrupt OUT endpoint
inline constexpr std::uint8_t kSetOutputsCommand = 5;     // set analog and digital outputs
inline constexpr std::size_t kReportLength = 8;           // one interrupt OUT transfer, no report id

using Report = std::array<std::uint8_t, kReportLength>;

// The values every output report carries; a report always sets all of them.
struct Outputs {
    std::uint8_t digital = 0;  // bit n drives digital output n + 1
    std::uint8_t analog1 = 0;
    std::uint8_t analog2 = 0;
};

// The output report setting all outputs at once: command, digital, analog 1, analog 2, four zeros.
constexpr Report PackOutputs(const Outputs& outputs) {
    return {kSetOutputsCommand, outputs.digital, outputs.analog1, outputs.analog2, 0, 0, 0, 0};
}

}  // namespace k8055d
