#pragma once
// The frame delays an animated GIF file states, and whether it is whole.
// Image readers tend to turn a delay of 0 into a default of their own, and
// to end an animation that is cut short quietly after its last whole frame;
// the movie maker wants to know both.

#include <string>
#include <vector>

namespace moviemaker {

struct GifDelays {
    // One delay in ms per whole frame of the file, in order; 0 where the file
    // gives none or gives 0.
    std::vector<int> ms;
    // The file reaches its trailer: false for a file cut short.
    bool whole = false;
};

// The GIF file's frame delays: none, and not whole, when the file is no GIF;
// a file that breaks off gives the frames before. Reads the file as a
// stream, holding none of its pictures.
GifDelays GifFrameDelays(const std::string& fileName);

}  // namespace moviemaker
