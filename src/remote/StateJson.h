#pragma once
// The player's state as the API shows it.

#include <QJsonObject>

#include "player/ControlSurface.h"

namespace remote {

// {"status": "playing" | "paused" | "stopped", "entryIndex", "entryCount",
//  "entryName", "entryFile", "movieFile", "title", "author", "frame",
//  "frameCount", "replaysLeft", "lengthUs", "positionUs", "cardState",
//  "lastError", "lastErrorTime" (ISO 8601 UTC, or null)}
QJsonObject StateJson(const player::PlayerState& state);

}  // namespace remote
