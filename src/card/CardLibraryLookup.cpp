/*
 * Builds the ordered list of full paths where the card library may lie, without checking that the
 * files exist. Folders are gathered first from all sources, and one filter at the end drops those
 * that are not absolute.
 */
#include "card/CardLibraryLookup.h"

#include <algorithm>
#include <string>

namespace card {
namespace {

// The standard folders the dynamic loader would search, multiarch ones included.
std::vector<std::filesystem::path> StandardLibraryFolders() {
    const std::string multiarch = CARD_MULTIARCH;
    std::vector<std::filesystem::path> folders{"/usr/local/lib"};
    // An empty CARD_MULTIARCH would otherwise list the plain folders twice.
    if (!multiarch.empty()) {
        folders.push_back("/usr/local/lib/" + multiarch);
        folders.push_back("/lib/" + multiarch);
        folders.push_back("/usr/lib/" + multiarch);
    }
    folders.push_back("/lib");
    folders.push_back("/usr/lib");
    return folders;
}

}  // namespace

std::filesystem::path ProgramDirectory() {
    std::error_code error;
    // The error_code overload does not throw; a failed read gives an empty path, which the filter
    // in CardLibraryCandidates drops.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

std::vector<std::filesystem::path> CardLibraryCandidates(const std::filesystem::path& programDir,
                                                         std::string_view ldLibraryPath) {
    std::vector<std::filesystem::path> folders{programDir};
    for (std::size_t start = 0; start <= ldLibraryPath.size();) {
        // The last entry has no colon, so min ends it at the size. "/a::/b" gives "/a", an empty
        // entry and "/b"; an empty string gives one empty entry.
        const std::size_t end = std::min(ldLibraryPath.find(':', start), ldLibraryPath.size());
        folders.emplace_back(ldLibraryPath.substr(start, end - start));
        start = end + 1;
    }
    for (auto& folder : StandardLibraryFolders()) folders.push_back(std::move(folder));

    std::vector<std::filesystem::path> candidates;
    for (const auto& folder : folders)
        if (folder.is_absolute()) candidates.push_back(folder / kCardLibraryName);
    return candidates;
}

}  // namespace card
