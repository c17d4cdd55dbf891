/*
 * Merges equal neighbours as frames are appended; pictures A, B, A stay three.
 */
#include "Frame.h"

namespace moviemaker {

void AppendMerged(std::vector<Frame>& frames, const Frame& frame) {
    if (!frames.empty() && frames.back().SamePicture(frame)) frames.back().duration_ms += frame.duration_ms;
    else frames.push_back(frame);
}

}  // namespace moviemaker
