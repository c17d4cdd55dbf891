#pragma once
// What the web page steers and watches: the player's control surface, or in
// tests a fake that is as strict. The surface's commands return at once and
// act from a later turn of the event loop.

#include <cstdint>
#include <optional>
#include <string>

#include "player/ControlSurface.h"

namespace remote {

class SteeredPlayer {
public:
    virtual ~SteeredPlayer() = default;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    // Why "Play Playlist" from entry `index` was refused, or nullopt.
    virtual std::optional<std::string> PlayEntry(std::int32_t index) = 0;
    virtual player::PlayerState State() const = 0;
    virtual player::MatrixColumns Matrix() const = 0;
};

}  // namespace remote
