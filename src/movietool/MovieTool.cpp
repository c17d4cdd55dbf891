/*
 * Carries one command from parsed options through the target check and frame making to the written
 * movie, and turns whatever is thrown on the way into one line and an exit code. Help and version
 * return before any of that work.
 */
#include "MovieTool.h"

#include <cstdio>

#include "PictureDecoding.h"
#include "moviemaker/Making.h"
#include "moviemaker/Refusal.h"

namespace movietool {
namespace {

// Hands `code` back so that a handler can report and return in one statement.
int Say(const std::string& line, int code) {
    std::fprintf(stderr, "led-matrix-movie: %s\n", line.c_str());
    return code;
}

}  // namespace

int RunMovieTool(const std::vector<std::string>& arguments) {
    try {
        const moviemaker::Options options = moviemaker::ParseOptions(arguments);
        switch (options.command) {
            case moviemaker::Options::Command::Help:
                std::fputs(moviemaker::HelpText().c_str(), stdout);
                return kExitDone;
            case moviemaker::Options::Command::Version:
                std::fputs("led-matrix-movie " LED_MATRIX_PLAYER_VERSION "\n", stdout);
                return kExitDone;
            default: break;
        }
        // Comes before the frames are made, so a target refused here costs no picture decoding.
        moviemaker::CheckTargets(options);
        const auto frames = options.command == moviemaker::Options::Command::Text ? moviemaker::TextMovieFrames(options)
                                                                                  : PictureMovieFrames(options);
        moviemaker::WriteMovie(options, frames);
        return kExitDone;
    } catch (const moviemaker::Refusal& refusal) {
        // Refusal and WriteFailure are both std::exception, so their handlers must stand before
        // the general one; otherwise a refusal would exit with 1 instead of 2.
        return Say(refusal.what(), kExitRefused);
    } catch (const moviemaker::WriteFailure& failure) {
        return Say(failure.what(), kExitWriteFailed);
    } catch (const std::bad_alloc&) {
        return Say("out of memory", kExitWriteFailed);
    } catch (const std::exception& failure) {
        // The file system's own failures (a working folder that is gone, ...).
        return Say(failure.what(), kExitWriteFailed);
    }
}

}  // namespace movietool
