#include "GifDelays.h"

#include <fstream>

namespace moviemaker {
namespace {

// Skips a colour table when the packed field says there is one.
void SkipColourTable(std::istream& in, int packed) {
    if (packed & 0x80) in.ignore(3 << ((packed & 7) + 1));
}

// Skips data sub-blocks up to their terminating empty block.
void SkipSubBlocks(std::istream& in) {
    for (int size = in.get(); in && size > 0; size = in.get()) in.ignore(size);
}

}  // namespace

GifDelays GifFrameDelays(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    char signature[6] = {};
    if (!in.read(signature, 6) || std::string(signature, 3) != "GIF") return {};
    unsigned char screen[7];
    if (!in.read(reinterpret_cast<char*>(screen), 7)) return {};
    SkipColourTable(in, screen[4]);
    GifDelays delays;
    int pending = 0;  // from the graphic control extension before the next image
    for (int block = in.get(); in; block = in.get()) {
        if (block == 0x21) {
            const int label = in.get();
            if (label == 0xF9) {
                unsigned char control[6];
                if (!in.read(reinterpret_cast<char*>(control), 6) || control[0] != 4) break;
                pending = (control[2] | control[3] << 8) * 10;
                continue;
            }
            SkipSubBlocks(in);
        } else if (block == 0x2C) {
            unsigned char descriptor[9];
            if (!in.read(reinterpret_cast<char*>(descriptor), 9)) break;
            SkipColourTable(in, descriptor[8]);
            in.ignore(1);  // the LZW minimum code size
            SkipSubBlocks(in);
            if (!in) break;
            delays.ms.push_back(pending);
            pending = 0;
        } else {
            delays.whole = block == 0x3B;  // the trailer, or else what no GIF holds
            break;
        }
    }
    return delays;
}

}  // namespace moviemaker
