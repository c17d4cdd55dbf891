#pragma once
// The movie maker's command line:
//   text TEXT -o FILE [--step-ms N] [--hold-ms N] [--static]
//   image FILE... -o FILE [--fit|--crop|--stretch] [--threshold 0-100]
//         [--invert] [--dither] [--rows 5|8] [--duration-ms N]
// and with either: [--title T] [--force] [--add-to PLAYLIST [--name N] [--replay N]];
// --help, --version. Options take their value as the next argument or after
// "="; "--" ends the options.

#include <optional>
#include <string>
#include <vector>

#include "ImageFrames.h"

namespace moviemaker {

// The longest duration an option takes: an hour.
inline constexpr int kMaxOptionMs = 3'600'000;

struct Options {
    enum class Command { Text, Image, Help, Version } command = Command::Help;
    std::string text;                 // text: the text, UTF-8
    std::vector<std::string> images;  // image: the files, in order
    std::string output;
    bool force = false;
    std::optional<std::string> title;
    // text
    int step_ms = 80;
    std::optional<int> hold_ms;  // a scroller holds no frame without it, --static shows 1000 ms
    bool still = false;
    // image
    ImageOptions image;
    int duration_ms = 100;
    // playlist
    std::optional<std::string> addTo;
    std::optional<std::string> name;
    int replay = 0;
};

// Reads the arguments after the program's name; throws Refusal with the line
// to show for anything wrong or out of range.
Options ParseOptions(const std::vector<std::string>& arguments);

// The --help text.
std::string HelpText();

}  // namespace moviemaker
