#pragma once
// A movie the page asks for, made the way led-matrix-movie makes it: from a
// text (JSON) or from a picture or GIF (a multipart form), with the movie
// maker's options, and the playlist entry it gets. Runs off the event loop.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "HttpDaemon.h"
#include "moviemaker/Frame.h"
#include "moviemaker/Options.h"

namespace remote {

// A request the API turns away: its status and the plain reason.
class RequestRefusal : public std::runtime_error {
public:
    RequestRefusal(int status, const std::string& why) : std::runtime_error(why), status(status) {}
    int status;
};

// The most pixels a picture may decode to, all its frames together.
inline constexpr long long kMaxPicturePixels = 64LL * 1024 * 1024;

struct MovieOrder {
    moviemaker::Options options;  // Text or Image, with the title, entry name and replay count
    std::string picture;          // the picture file's bytes
};

// Reads the order from a JSON body {"text": ..., "stepMs", "holdMs", "still",
// "title", "name", "replay"} or from a multipart form with the file in
// "picture" and the fields "placement" (fit|crop|stretch), "threshold",
// "invert", "dither", "rows", "durationMs", "title", "name", "replay".
// Throws RequestRefusal (400, 415 or 422).
MovieOrder ReadMovieOrder(const HttpRequest& request);

// The order's frames. A picture of more than kMaxPicturePixels (as its
// header says, before anything is decoded) or that cannot be read throws
// RequestRefusal 422.
std::vector<moviemaker::Frame> MakeFrames(const MovieOrder& order);

}  // namespace remote
