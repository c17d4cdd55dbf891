/*
 * Hands each command and question straight on to a control surface, keeping no state and checking
 * nothing itself.
 */
#pragma once
// The player's control surface as the web page steers it.

#include "SteeredPlayer.h"
#include "player/ControlSurface.h"

namespace remote {

class SurfacePlayer : public SteeredPlayer {
public:
    explicit SurfacePlayer(player::ControlSurface& surface) : surface_(surface) {}
    void Play() override { surface_.Play(); }
    void Pause() override { surface_.Pause(); }
    void Stop() override { surface_.Stop(); }
    void Next() override { surface_.Next(); }
    void Previous() override { surface_.Previous(); }
    std::optional<std::string> PlayEntry(std::int32_t index) override { return surface_.PlayEntry(index); }
    player::PlayerState State() const override { return surface_.State(); }
    player::MatrixColumns Matrix() const override { return surface_.Matrix(); }

private:
    // Held by reference and not owned, so the surface must outlive this object.
    player::ControlSurface& surface_;
};

}  // namespace remote
