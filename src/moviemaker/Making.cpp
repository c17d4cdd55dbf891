#include "Making.h"

#include <filesystem>

#include "AtomicFile.h"
#include "LockedEdit.h"
#include "MovieText.h"
#include "PlaylistEntry.h"
#include "Refusal.h"
#include "TextFrames.h"

namespace moviemaker {
namespace {

namespace fs = std::filesystem;

// What the entry names, its path relative to the playlist's folder (the
// folder the player runs in).
PlaylistEntry EntryFor(const Options& options) {
    const fs::path movie = fs::absolute(options.output).lexically_normal();
    const fs::path folder = fs::absolute(*options.addTo).lexically_normal().parent_path();
    fs::path relative = movie.lexically_relative(folder);
    if (relative.empty()) relative = movie;
    return {options.name.value_or(MovieTitle(options)), movie.filename().string(), relative.generic_string(),
            options.replay};
}

bool Exists(const std::string& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

// A file can be made only in a folder that is there.
void CheckFolderOf(const std::string& file) {
    const fs::path folder = fs::absolute(file).parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw Refusal("the folder '" + folder.string() + "' for '" + file + "' does not exist");
}

// The playlist's new bytes, `fresh` when there is none yet; throws Refusal
// when it cannot take the entry.
std::string PlaylistBytes(const Options& options, bool fresh) {
    const PlaylistEntry entry = EntryFor(options);
    if (fresh) return NewPlaylist("Playlist", entry);
    return WithEntryAppended(*options.addTo, entry);
}

}  // namespace

void CheckTargets(const Options& options) {
    std::error_code ec;
    if (fs::is_directory(options.output, ec)) throw Refusal("'" + options.output + "' is a folder");
    if (!options.force && Exists(options.output))
        throw Refusal("'" + options.output + "' exists (--force replaces it)");
    if (options.force) CheckReplaceable(options.output);
    CheckFolderOf(options.output);
    // A text's own title is checked with the text, by the font.
    if (options.title || options.command == Options::Command::Image) CheckXmlText(MovieTitle(options), "the title");
    if (options.addTo) {
        if (fs::is_directory(*options.addTo, ec)) throw Refusal("the playlist '" + *options.addTo + "' is a folder");
        CheckFolderOf(*options.addTo);
        if (fs::absolute(*options.addTo).lexically_normal() == fs::absolute(options.output).lexically_normal())
            throw Refusal("the movie and the playlist are the same file");
        PlaylistBytes(options, !Exists(*options.addTo));
    }
}

std::vector<Frame> TextMovieFrames(const Options& options) {
    const std::vector<Column> columns = TextColumns(options.text);
    if (options.still) return {StillFrame(columns, options.hold_ms.value_or(1000))};
    return ScrollFrames(columns, options.step_ms, options.hold_ms.value_or(0));
}

std::string MovieTitle(const Options& options) {
    if (options.title) return *options.title;
    if (options.command == Options::Command::Text) return options.text;
    return options.images.empty() ? std::string() : fs::path(options.images.front()).stem().string();
}

void WriteMovie(const Options& options, const std::vector<Frame>& frames) {
    const std::string movie = MovieText(frames, MovieTitle(options));
    if (!options.addTo) return WriteNewFile(options.output, movie, options.force);
    // The movie is written once the playlist's new bytes are, so that a
    // playlist that cannot be written leaves no movie behind.
    EditLocked(
        *options.addTo, [&](bool exists) { return PlaylistBytes(options, !exists); },
        [&] { WriteNewFile(options.output, movie, options.force); });
}

}  // namespace moviemaker
