#pragma once
// Appending an entry to a playlist file so that everything already in it is
// kept as it was, byte for byte: comments, foreign elements, layout and the
// file's own encoding. Only the new <ani> is added, as the last child of the
// root, indented like the entries before it.

#include <cstdint>
#include <string>

namespace moviemaker {

struct PlaylistEntry {
    std::string name;      // UTF-8
    std::string filename;  // the movie file's name
    std::string path;      // the movie file, relative to the playlist's folder
    std::int32_t replay = 0;
};

// The bytes of the playlist file `fileName` with `entry` appended. The file
// is read as the player reads it; a file that the player would not open, or
// whose root is not <playlist>, throws Refusal, and so does an entry whose
// texts no XML file can hold (CheckXmlText). The entry's characters that the
// file's encoding may lack are written as character references.
std::string WithEntryAppended(const std::string& fileName, const PlaylistEntry& entry);

// A new playlist named `name` (UTF-8, with the header's elements) holding the
// entry; refuses the entry as WithEntryAppended does.
std::string NewPlaylist(const std::string& name, const PlaylistEntry& entry);

// A playlist's text in `encoding` (its mark not included); throws Refusal,
// naming `fileName`, when the encoding cannot hold it.
std::string Encoded(const std::string& utf8, const std::string& encoding, const std::string& fileName);

}  // namespace moviemaker
