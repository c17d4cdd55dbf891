#pragma once
// A card that records every call, in order, and can act at exact points of a
// run: `onCall` runs after each call is recorded (click "Halt" during column 5
// of frame 3, type into Edit9, replace a movie file, ...). Strict as the card
// library: a write reaches the card only after an open that answered 0..3
// ("Connect", or OpenDevice here), else it is recorded as dropped; and after
// RefuseWritesAfter(n) the card refuses the write after n taken ones and is
// gone, as if pulled out.

#include <functional>
#include <string>
#include <vector>

#include "card/CardLibrary.h"
#include "support/CardCall.h"

namespace testsupport {

struct CardCall {
    CardCallKind kind;
    int first;   // address, word or channel
    int second;  // level, for analog calls
    CardCallFate fate = kCardCallSent;
};

class RecordingCard : public card::CardLibrary {
public:
    int openAnswer = -1;  // what OpenDevice answers while the card is not gone
    std::vector<CardCall> calls;
    std::function<void(const CardCall&)> onCall;

    int OpenDevice(int address) override {
        const int answer = StrictCardOpen(&state_, openAnswer);
        Record({kCardCallOpen, address, 0});
        return answer;
    }
    void WriteAllDigital(int word) override { Record({kCardCallWord, word, 0, StrictCardWrite(&state_)}); }
    void OutputAnalogChannel(int channel, int level) override {
        Record({kCardCallAnalog, channel, level, StrictCardWrite(&state_)});
    }

    // Opens the card as a "Connect" that found it at `address` would; the
    // calls recorded start after it.
    void OpenAt(int address) {
        openAnswer = address;
        OpenDevice(address);
        calls.clear();
    }
    // The card takes `writes` more writes, then refuses one and is gone.
    void RefuseWritesAfter(int writes) { state_.writesLeft = writes; }
    // Back to a card never opened, with no calls, no answer and no action.
    void Reset() {
        *this = RecordingCard();
    }

    // The calls as text: "open 0", "word 21", "analog 1 255", "dropped word 21".
    std::vector<std::string> Trace() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(Text(c));
        return out;
    }

    // The words the card got for columns, leaving out the "all off" word after each.
    std::vector<int> ColumnWords() const {
        std::vector<int> words;
        bool column = true;
        for (const auto& c : calls) {
            if (c.kind != kCardCallWord || c.fate != kCardCallSent) continue;
            if (column) words.push_back(c.first);
            column = !column;
        }
        return words;
    }

    // Columns the card got so far: one strobe-high pair each.
    int Columns() const {
        int n = 0;
        for (const auto& c : calls)
            n += c.kind == kCardCallAnalog && c.first == 1 && c.second == 255 && c.fate == kCardCallSent;
        return n;
    }

    static std::string Text(const CardCall& c) {
        char text[CARD_CALL_TEXT_SIZE];
        CardCallText(text, c.kind, c.first, c.second, c.fate);
        return text;
    }

    // The six calls one column makes, as the text of Trace().
    static std::vector<std::string> ColumnTrace(int word) {
        return {"word " + std::to_string(word), "analog 1 255", "analog 2 255", "analog 1 0", "analog 2 0", "word 0"};
    }

private:
    StrictCard state_ = StrictCardStart(-1);

    void Record(const CardCall& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }
};

}  // namespace testsupport
