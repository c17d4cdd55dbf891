#pragma once
// A movie file's text, as the player reads it: UTF-8, <blm> 18 x 8 x 1 with
// a filled header and frames of eight rows of 18 "0"/"1" characters.

#include <string>
#include <vector>

#include "Frame.h"

namespace moviemaker {

inline constexpr const char* kCreator = "led-matrix-movie";

// The movie's text; the header's duration is the frames' sum. Throws Refusal
// when a duration or the sum does not fit the file's 32-bit integers.
std::string MovieText(const std::vector<Frame>& frames, const std::string& title);

// `text` with &, <, > and " written as references, for element text and
// attribute values alike.
std::string EscapedXml(const std::string& text);

// Refuses (naming `what`) text that no XML file can hold: not UTF-8, or
// control characters other than tab and line breaks.
void CheckXmlText(const std::string& text, const std::string& what);

}  // namespace moviemaker
