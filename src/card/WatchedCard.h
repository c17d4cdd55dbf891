#pragma once
// A card library that passes every call on, unchanged and in order, to
// another one and then notes it in a CardOutputs, so a view can show what the
// card receives whether or not a card, or a library, is there.

#include <functional>
#include <string>

#include "card/CardLibrary.h"
#include "card/CardOutputs.h"

namespace card {

class WatchedCard final : public CardLibrary {
public:
    // `describeLibrary` names the library in use; it is asked at construction
    // and once more after the first call, when a library bound at first use
    // has been looked up. Both references must outlive this object.
    WatchedCard(CardLibrary& library, CardOutputs& outputs, std::function<std::string()> describeLibrary = {});

    int OpenDevice(int address) override;
    void WriteAllDigital(int word) override;
    void OutputAnalogChannel(int channel, int level) override;

private:
    void AfterCall();

    CardLibrary& library_;
    CardOutputs& outputs_;
    std::function<std::string()> describeLibrary_;
    bool called_ = false;
};

}  // namespace card
