#pragma once
// A card that records every call, in order, and can act at exact points of a
// run: `onCall` runs after each call is recorded (click "Halt" during column 5
// of frame 3, type into Edit9, replace a movie file, ...).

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
};

class RecordingCard : public card::CardLibrary {
public:
    int openAnswer = -1;
    std::vector<CardCall> calls;
    std::function<void(const CardCall&)> onCall;

    int OpenDevice(int address) override {
        Record({kCardCallOpen, address, 0});
        return openAnswer;
    }
    void WriteAllDigital(int word) override { Record({kCardCallWord, word, 0}); }
    void OutputAnalogChannel(int channel, int level) override { Record({kCardCallAnalog, channel, level}); }

    // The calls as text: "open 0", "word 21", "analog 1 255".
    std::vector<std::string> Trace() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(Text(c));
        return out;
    }

    // The words written for columns, leaving out the "all off" word after each.
    std::vector<int> ColumnWords() const {
        std::vector<int> words;
        bool column = true;
        for (const auto& c : calls) {
            if (c.kind != kCardCallWord) continue;
            if (column) words.push_back(c.first);
            column = !column;
        }
        return words;
    }

    // Columns sent so far: one strobe-high pair each.
    int Columns() const {
        int n = 0;
        for (const auto& c : calls) n += c.kind == kCardCallAnalog && c.first == 1 && c.second == 255;
        return n;
    }

    static std::string Text(const CardCall& c) {
        char text[CARD_CALL_TEXT_SIZE];
        CardCallText(text, c.kind, c.first, c.second);
        return text;
    }

    // The six calls one column makes, as the text of Trace().
    static std::vector<std::string> ColumnTrace(int word) {
        return {"word " + std::to_string(word), "analog 1 255", "analog 2 255", "analog 1 0", "analog 2 0", "word 0"};
    }

private:
    void Record(const CardCall& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }
};

}  // namespace testsupport
