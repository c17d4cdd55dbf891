#pragma once
// The benchmarks' input files, generated at start into a temporary folder.

#include <filesystem>

namespace bench {

// A new folder under the system's temporary folder; removed with everything
// in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A movie of `frames` frames, each duration="50" with 8 rows of 18 random
// "0"/"1"; the seed is fixed, so every run times the same file.
void WriteMovie(const std::filesystem::path& file, int frames);

// A playlist named "Bench" with `entries` entries "Entry <i>", or with empty
// <name/> elements: reading those adds text to the document, which must not
// make the entry list re-index itself at every entry.
void WritePlaylist(const std::filesystem::path& file, int entries, bool emptyNames = false);

// The positive integer in the environment variable `name`, or `fallback` when
// it is unset; anything else throws std::runtime_error. Smoke runs use it to
// shrink the files.
int CountFromEnvironment(const char* name, int fallback);

}  // namespace bench
