#pragma once
// A player the web page steers in tests, as strict as the control surface:
// it records each command, refuses an entry it does not have as the surface
// does, and shows the state and matrix the test gives it.

#include <string>
#include <vector>

#include "remote/SteeredPlayer.h"

namespace remotetest {

class FakePlayer : public remote::SteeredPlayer {
public:
    void Play() override { calls.push_back("Play"); }
    void Pause() override { calls.push_back("Pause"); }
    void Stop() override { calls.push_back("Stop"); }
    void Next() override { calls.push_back("Next"); }
    void Previous() override { calls.push_back("Previous"); }
    std::optional<std::string> PlayEntry(std::int32_t index) override {
        if (index < 0 || index >= state.entryCount)
            return "the playlist has no entry " + std::to_string(index);
        calls.push_back("PlayEntry " + std::to_string(index));
        return std::nullopt;
    }
    player::PlayerState State() const override { return state; }
    player::MatrixColumns Matrix() const override { return matrix; }

    player::PlayerState state;
    player::MatrixColumns matrix{};
    std::vector<std::string> calls;
};

}  // namespace remotetest
