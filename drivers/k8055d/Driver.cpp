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
    card.timeOutsInARow = 0;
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
    Card& card = *current_;
    if (!card.connection) {
        // A card pulled out and plugged in again comes back without a click,
        // but a missing one is not asked for at every column.
        const Clock::time_point now = now_();
        if (now < card.reopenAt) return;
        card.connection = transport_.Open(static_cast<int>(&card - cards_.data()));
        if (!card.connection) {
            card.reopenAt = now + kReopenInterval;
            return;
        }
    }
    switch (card.connection->Write(PackOutputs(card.outputs))) {
        case WriteResult::Taken: card.timeOutsInARow = 0; return;
        case WriteResult::TimedOut:
            if (++card.timeOutsInARow < kTimeOutsThatClose) return;
            break;
        case WriteResult::Failed: break;
    }
    card.connection.reset();
    card.timeOutsInARow = 0;
    card.reopenAt = now_() + kReopenInterval;
}

}  // namespace k8055d
