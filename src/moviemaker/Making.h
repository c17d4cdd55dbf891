#pragma once
// The steps of one run that need no picture decoding: what is checked before
// anything is made, the text's frames, and writing the movie and its
// playlist entry. Every refusal comes before the first write.

#include <string>
#include <vector>

#include "Frame.h"
#include "Options.h"

namespace moviemaker {

// Refuses an output that exists (without --force) or that --force may not
// replace, a title or entry (name, the movie's path) no file can hold, and a
// playlist that cannot take an entry.
void CheckTargets(const Options& options);

// The text command's frames: the scroller, or the still picture.
std::vector<Frame> TextMovieFrames(const Options& options);

// --title, else the text, else the first picture's file name without its extension.
std::string MovieTitle(const Options& options);

// Writes the movie and, with --add-to, appends its entry to the playlist,
// which is made when it does not exist. Runs adding to the same playlist at
// once take turns (LockedEdit.h), and the movie is written only once the
// playlist's new bytes are.
void WriteMovie(const Options& options, const std::vector<Frame>& frames);

}  // namespace moviemaker
