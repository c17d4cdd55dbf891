#include "ImageFrames.h"

#include <algorithm>
#include <cmath>

namespace moviemaker {
namespace {

struct Rect {
    double x, y, w, h;
};

// The mean brightness over a rectangle of the picture, pixels weighted by
// how much of them it covers, rounded to a whole level, as a scaled-down
// picture would have it.
int AreaMean(const GrayImage& image, const Rect& r) {
    const int x0 = static_cast<int>(std::floor(r.x));
    const int y0 = static_cast<int>(std::floor(r.y));
    const int x1 = std::min(image.width, static_cast<int>(std::ceil(r.x + r.w)));
    const int y1 = std::min(image.height, static_cast<int>(std::ceil(r.y + r.h)));
    double sum = 0;
    double weights = 0;
    for (int y = std::max(0, y0); y < y1; ++y) {
        const double wy = std::min<double>(y + 1, r.y + r.h) - std::max<double>(y, r.y);
        if (wy <= 0) continue;
        for (int x = std::max(0, x0); x < x1; ++x) {
            const double wx = std::min<double>(x + 1, r.x + r.w) - std::max<double>(x, r.x);
            if (wx <= 0) continue;
            sum += wx * wy * image.At(x, y);
            weights += wx * wy;
        }
    }
    return weights > 0 ? static_cast<int>(std::lround(sum / weights)) : 0;
}

// Where the picture lands on the grid (`target`, whole cells) and which part
// of it is shown there (`source`, in pixels).
struct Mapping {
    int x, y, w, h;
    Rect source;
};

Mapping Map(const GrayImage& image, const ImageOptions& options) {
    const int rows = options.rows;
    const double w = image.width;
    const double h = image.height;
    // Drawn for the matrix: 18 x 5 into the driven rows, 18 x 8 when all
    // eight rows are asked for. Any other picture is scaled, 18 x 8 into
    // five rows too, so that no row of it is lost.
    if (image.width == kColumns && (image.height == kDrivenRows || image.height == rows))
        return {0, 0, kColumns, image.height, {0, 0, w, h}};
    switch (options.placement) {
        case Placement::Stretch: return {0, 0, kColumns, rows, {0, 0, w, h}};
        case Placement::Crop: {
            const double scale = std::max(kColumns / w, rows / h);
            const double sw = kColumns / scale;
            const double sh = rows / scale;
            return {0, 0, kColumns, rows, {(w - sw) / 2, (h - sh) / 2, sw, sh}};
        }
        case Placement::Fit:
        default: {
            const double scale = std::min(kColumns / w, rows / h);
            const int tw = std::clamp(static_cast<int>(std::lround(w * scale)), 1, kColumns);
            const int th = std::clamp(static_cast<int>(std::lround(h * scale)), 1, rows);
            return {(kColumns - tw) / 2, (rows - th) / 2, tw, th, {0, 0, w, h}};
        }
    }
}

}  // namespace

std::uint8_t Brightness(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    const std::uint32_t r = (argb >> 16) & 0xFF;
    const std::uint32_t g = (argb >> 8) & 0xFF;
    const std::uint32_t b = argb & 0xFF;
    const std::uint32_t luma = (r * 77 + g * 150 + b * 29 + 128) >> 8;
    return static_cast<std::uint8_t>((luma * a + 127) / 255);
}

Frame ImageFrame(const GrayImage& image, const ImageOptions& options) {
    Frame frame;
    if (image.width <= 0 || image.height <= 0) return frame;
    const Mapping m = Map(image, options);
    // Brightness per cell of the picture's area, inverted when asked.
    std::vector<double> level(static_cast<std::size_t>(m.w * m.h));
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            const Rect cell{m.source.x + x * m.source.w / m.w, m.source.y + y * m.source.h / m.h, m.source.w / m.w,
                            m.source.h / m.h};
            const int mean = AreaMean(image, cell);
            level[static_cast<std::size_t>(y * m.w + x)] = options.invert ? 255 - mean : mean;
        }
    // Lit at or above the threshold; with dithering, each cell's error (its
    // level less what it shows) goes on to the cells not yet decided
    // (Floyd and Steinberg's weights).
    const double threshold = options.threshold_percent * 255.0 / 100.0;
    const auto spread = [&](int x, int y, double error) {
        if (x < 0 || x >= m.w || y >= m.h) return;
        level[static_cast<std::size_t>(y * m.w + x)] += error;
    };
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            const double v = level[static_cast<std::size_t>(y * m.w + x)];
            const bool lit = v >= threshold;
            if (lit) frame.columns[static_cast<std::size_t>(m.x + x)] |= static_cast<std::uint8_t>(1u << (m.y + y));
            if (!options.dither) continue;
            const double error = v - (lit ? 255 : 0);
            spread(x + 1, y, error * 7 / 16);
            spread(x - 1, y + 1, error * 3 / 16);
            spread(x, y + 1, error * 5 / 16);
            spread(x + 1, y + 1, error * 1 / 16);
        }
    return frame;
}

}  // namespace moviemaker
