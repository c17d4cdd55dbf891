#pragma once
// Reading a playlist's entries and taking entries out of it or putting them
// in another order, so that everything else in the file stays as it was,
// byte for byte: comments, foreign elements, layout and the file's own
// encoding. Free of any toolkit.

#include <cstdint>
#include <string>
#include <vector>

namespace remote {

struct ListedEntry {
    std::string name, path, replay;  // UTF-8, the elements' texts as the file holds them
};

struct ListedPlaylist {
    std::string name;  // the header's
    std::vector<ListedEntry> entries;
};

// The playlist in the file `bytes` (as read from disk, in any encoding the
// player reads). Throws moviemaker::Refusal when the player would not read
// it or its root is not <playlist>.
ListedPlaylist ListPlaylist(const std::string& bytes);

// `bytes` without entry `index` (from 0); the line it stood on goes with it.
// Throws moviemaker::Refusal when there is no such entry or the file would
// not keep its bytes in its encoding.
std::string WithoutEntry(const std::string& bytes, std::int32_t index);

// `bytes` with the entries in `order`: entry order[k] moves to place k.
// `order` must name every entry once; otherwise throws moviemaker::Refusal.
std::string WithEntriesInOrder(const std::string& bytes, const std::vector<std::int32_t>& order);

}  // namespace remote
