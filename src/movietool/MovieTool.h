#pragma once
// One run of led-matrix-movie, from the arguments to the exit code.

#include <string>
#include <vector>

namespace movietool {

inline constexpr int kExitDone = 0;
inline constexpr int kExitWriteFailed = 1;
inline constexpr int kExitRefused = 2;

// Runs the command the arguments (after the program's name) give; prints
// help and version to standard output and a refusal or write failure as one
// "led-matrix-movie: ..." line to standard error.
int RunMovieTool(const std::vector<std::string>& arguments);

}  // namespace movietool
