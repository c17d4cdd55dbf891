#pragma once
// The playlist file as the API reads and edits it. Every edit re-reads the
// file under the lock the movie maker takes too and replaces it atomically,
// so an edit made meanwhile by another client, by led-matrix-movie --add-to
// or in a text editor is never lost: an entry added goes after what is there
// now, and a removal or a new order made against an older state of the file
// is refused (409). The functions do file work: they run off the event loop.

#include <QJsonObject>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "MovieOrders.h"

namespace remote {

class PlaylistStore {
public:
    // `playlistFile`: the player's playlist.xml, absolute; new movies go beside it.
    explicit PlaylistStore(std::string playlistFile);

    // {"name", "version", "entries": [{"index", "name", "path", "replay"}]}.
    // Throws RequestRefusal.
    QJsonObject List() const;

    // Removes entry `index` when the file is still at `version`; answers as List.
    QJsonObject Remove(std::int32_t index, const std::string& version) const;

    // Puts the entries in `order` (entry order[k] to place k) when the file is
    // still at `version`; answers as List.
    QJsonObject Reorder(const std::vector<std::int32_t>& order, const std::string& version) const;

    // Writes the movie under a name of its own (web-YYYYMMDD-HHMMSS-slug.xml)
    // beside the playlist and appends its entry; answers {"entry": {...},
    // "playlist": as List}.
    QJsonObject Add(const MovieOrder& order, const std::vector<moviemaker::Frame>& frames,
                    std::chrono::system_clock::time_point now) const;

    const std::string& File() const { return file_; }

private:
    std::string file_;
};

// A version of the file's bytes: equal bytes, equal versions.
std::string PlaylistVersion(const std::string& bytes);

// The new order of PUT playlist/order's body {"order": [entry numbers]}.
// Throws RequestRefusal (400 or 422); whether it names each entry once is
// the edit's to check.
std::vector<std::int32_t> ReadEntryOrder(const std::string& body);

// "web-YYYYMMDD-HHMMSS-<slug>.xml" (local time) with the slug made of the
// title's letters and digits ([a-z0-9-] only, "movie" when none are left).
std::string MovieFileName(const std::string& title, std::chrono::system_clock::time_point when);

}  // namespace remote
