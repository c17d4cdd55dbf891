/*
 * Wraps a card library: each call goes to the real one first and is noted once it has returned, so
 * a reader of the outputs sees completed calls. AfterCall then refreshes the library's
 * description, the first time only.
 */
#include "card/WatchedCard.h"

#include <utility>

namespace card {

WatchedCard::WatchedCard(CardLibrary& library, CardOutputs& outputs, std::function<std::string()> describeLibrary)
    : library_(library), outputs_(outputs), describeLibrary_(std::move(describeLibrary)) {
    // Calling an empty std::function throws, hence the test here and in AfterCall.
    if (describeLibrary_) outputs_.NoteLibrary(describeLibrary_());
}

int WatchedCard::OpenDevice(int address) {
    const int answer = library_.OpenDevice(address);
    outputs_.NoteOpenDevice(address, answer);
    AfterCall();
    return answer;
}

void WatchedCard::WriteAllDigital(int word) {
    library_.WriteAllDigital(word);
    outputs_.NoteWriteAllDigital(word);
    AfterCall();
}

void WatchedCard::OutputAnalogChannel(int channel, int level) {
    library_.OutputAnalogChannel(channel, level);
    outputs_.NoteOutputAnalogChannel(channel, level);
    AfterCall();
}

void WatchedCard::AfterCall() {
    if (called_) return;
    called_ = true;
    if (describeLibrary_) outputs_.NoteLibrary(describeLibrary_());
}

}  // namespace card
