#pragma once
// The frame delays an animated GIF file states. Image readers tend to turn a
// delay of 0 into a default of their own; the movie maker wants to know that
// the file gave none.

#include <string>
#include <vector>

namespace moviemaker {

// One delay in ms per frame of the GIF file, in order; 0 where the file
// gives none or gives 0. Empty when the file is no GIF or breaks off before
// its first frame; a file that breaks off later gives the frames before.
// Reads the file as a stream, holding none of its pictures.
std::vector<int> GifFrameDelays(const std::string& fileName);

}  // namespace moviemaker
