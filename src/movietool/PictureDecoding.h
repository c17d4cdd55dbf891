#pragma once
// Reading picture files with Qt's image readers (Qt Gui only, no display
// needed), one frame at a time, so that a long animation never sits in
// memory whole.

#include <functional>
#include <string>
#include <vector>

#include "moviemaker/Frame.h"
#include "moviemaker/ImageFrames.h"
#include "moviemaker/Options.h"

namespace movietool {

// Hands every frame of every file, in order, to `take` with its delay in ms
// as the file gives it (0 when it gives none); a picture of more than about a
// million pixels comes scaled down. Throws moviemaker::Refusal naming the
// file when it cannot be read, a frame cannot be decoded (with what the
// decoder said, which is not printed), or a GIF or JPEG file is cut short.
void DecodePictures(const std::vector<std::string>& files,
                    const std::function<void(const moviemaker::GrayImage&, int delay_ms)>& take);

// The image command's frames: each decoded frame made a matrix frame, lasting
// its own delay or --duration-ms, equal neighbours merged.
std::vector<moviemaker::Frame> PictureMovieFrames(const moviemaker::Options& options);

}  // namespace movietool
