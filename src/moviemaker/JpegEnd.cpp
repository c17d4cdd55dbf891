#include "JpegEnd.h"

#include <fstream>

namespace moviemaker {
namespace {

constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;

bool IsRestart(int marker) { return marker >= 0xD0 && marker <= 0xD7; }

// The next marker's code, skipping what stands before its 0xFF as decoders
// do; -1 at the file's end.
int NextMarker(std::istream& in) {
    int b = in.get();
    while (b >= 0 && b != 0xFF) b = in.get();
    while (b == 0xFF) b = in.get();
    return b;
}

// Reads past a scan's entropy-coded data, where 0xFF 0x00 is a data byte and
// restart markers belong to the scan; returns the marker that ends it, or -1.
int MarkerAfterScan(std::istream& in) {
    for (int marker = NextMarker(in); marker >= 0; marker = NextMarker(in))
        if (marker != 0x00 && !IsRestart(marker)) return marker;
    return -1;
}

}  // namespace

bool JpegIsWhole(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (in.get() != 0xFF || in.get() != 0xD8) return false;
    int marker = NextMarker(in);
    while (marker >= 0 && marker != kEndOfImage) {
        // Markers without a segment: restarts, and TEM.
        if (IsRestart(marker) || marker == 0x01) {
            marker = NextMarker(in);
            continue;
        }
        const int high = in.get();
        const int low = in.get();
        const int length = high << 8 | low;
        if (low < 0 || length < 2) return false;
        in.ignore(length - 2);
        if (in.gcount() != length - 2) return false;
        marker = marker == kStartOfScan ? MarkerAfterScan(in) : NextMarker(in);
    }
    return marker == kEndOfImage;
}

}  // namespace moviemaker
