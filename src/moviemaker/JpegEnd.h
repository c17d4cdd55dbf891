#pragma once
// Whether a JPEG file is whole. A decoder given a file cut short fills the
// missing part of the picture with grey and only warns; the movie maker
// refuses such a file instead.

#include <string>

namespace moviemaker {

// True when the JPEG file reaches its end-of-image marker, walking its
// segments and the data of its scans; false when it breaks off before, or is
// no JPEG. Reads the file as a stream.
bool JpegIsWhole(const std::string& fileName);

}  // namespace moviemaker
