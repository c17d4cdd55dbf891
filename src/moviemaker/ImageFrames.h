#pragma once
// Pictures of any size turned into matrix frames: scaled into 18 x 5 or
// 18 x 8, then lit by a brightness threshold or by error diffusion. Works on
// plain pixel buffers, so the decoding of image files stays elsewhere.

#include <cstdint>
#include <vector>

#include "Frame.h"

namespace moviemaker {

// Brightness 0 (dark) to 255 per pixel, row by row.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The brightness of a pixel 0xAARRGGBB as seen on the dark matrix: its luma,
// with transparency as dark.
std::uint8_t Brightness(std::uint32_t argb);

enum class Placement {
    Fit,      // keep the aspect, centre, dark margins
    Crop,     // keep the aspect, fill, centre, cut what stands over
    Stretch,  // fill, aspect not kept
};

struct ImageOptions {
    Placement placement = Placement::Fit;
    int threshold_percent = 50;  // lit at or above this brightness
    bool invert = false;         // lit where the picture is dark
    bool dither = false;         // error diffusion instead of the plain threshold
    int rows = kDrivenRows;      // 5, or 8 to keep the rows the card does not drive
};

// The picture as a frame (duration 0). A picture of exactly 18 x 5, or of
// 18 x 8 when `rows` is 8, maps pixel for pixel; others are scaled by area
// averaging. Rows below `rows` stay dark.
Frame ImageFrame(const GrayImage& image, const ImageOptions& options);

}  // namespace moviemaker
