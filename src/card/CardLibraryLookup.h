#pragma once
// Where libk8055d.so may come from. Loading a library runs its code, so the
// working directory is never a candidate, not even through an empty or relative
// LD_LIBRARY_PATH entry, and no path is ever read from a file.

#include <filesystem>
#include <string_view>
#include <vector>

namespace card {

inline constexpr const char* kCardLibraryName = "libk8055d.so";

// The folder of the running program, symlinks resolved; empty when unknown.
std::filesystem::path ProgramDirectory();

// The files to try, in order: in programDir, in each absolute entry of
// ldLibraryPath, then in the standard library folders. Relative and empty
// folders (including an empty programDir) are left out.
std::vector<std::filesystem::path> CardLibraryCandidates(const std::filesystem::path& programDir,
                                                         std::string_view ldLibraryPath);

}  // namespace card
