#pragma once
// The document benchmark's input files, generated at start.

#include <filesystem>

namespace bench {

// A movie of `frames` frames, each duration="50" with 8 rows of 18 random
// "0"/"1"; the seed is fixed, so every run times the same file.
void WriteMovie(const std::filesystem::path& file, int frames);

// A playlist named "Bench" with `entries` entries "Entry <i>", or with empty
// <name/> elements: reading those adds text to the document, which must not
// make the entry list re-index itself at every entry.
void WritePlaylist(const std::filesystem::path& file, int entries, bool emptyNames = false);

}  // namespace bench
