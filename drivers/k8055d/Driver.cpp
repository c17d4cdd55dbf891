#include "Driver.h"

namespace k8055d {
namespace {

std::uint8_t Low8Bits(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

int Driver::OpenDevice(int address) {
    current_ = nullptr;
    if (address < 0 || address >= kAddressCount) return -1;
    Card& card = cards_[static_cast<std::size_t>(address)];
    // An open handle says nothing about the card now: it may have been pulled
    // out, or pulled and plugged in again. Ask the device afresh.
    card.connection.reset();
    card.connection = transport_.Open(address);
    if (!card.connection) return -1;
    current_ = &card;
    return address;
}

void Driver::WriteAllDigital(int word) {
    if (current_ == nullptr) return;
    current_->outputs.digital = Low8Bits(word);
    SendCurrent();
}

void Driver::OutputAnalogChannel(int channel, int level) {
    if (current_ == nullptr) return;
    if (channel == 1) current_->outputs.analog1 = Low8Bits(level);
    else if (channel == 2) current_->outputs.analog2 = Low8Bits(level);
    else return;
    SendCurrent();
}

void Driver::SendCurrent() {
    if (current_->connection->Write(PackOutputs(current_->outputs))) return;
    current_->connection.reset();
    current_ = nullptr;
}

}  // namespace k8055d
