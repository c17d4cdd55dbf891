#include "PictureDecoding.h"

#include <QImage>
#include <QImageReader>

#include "moviemaker/GifDelays.h"
#include "moviemaker/Refusal.h"

namespace movietool {
namespace {

[[noreturn]] void Undecodable(const std::string& file, const QImageReader& reader, int frame) {
    const std::string where = frame > 0 ? " (frame " + std::to_string(frame + 1) + ")" : "";
    throw moviemaker::Refusal("cannot read the picture '" + file + "'" + where + ": " +
                              reader.errorString().toStdString());
}

void ToGray(const QImage& decoded, moviemaker::GrayImage& gray) {
    const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
    gray.width = argb.width();
    gray.height = argb.height();
    gray.pixels.resize(static_cast<std::size_t>(gray.width) * static_cast<std::size_t>(gray.height));
    for (int y = 0; y < gray.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < gray.width; ++x)
            gray.pixels[static_cast<std::size_t>(y) * gray.width + x] = moviemaker::Brightness(line[x]);
    }
}

}  // namespace

void DecodePictures(const std::vector<std::string>& files,
                    const std::function<void(const moviemaker::GrayImage&, int delay_ms)>& take) {
    moviemaker::GrayImage gray;
    for (const std::string& file : files) {
        QImageReader reader(QString::fromLocal8Bit(file.c_str()));
        // Photographs stand the way the camera says.
        reader.setAutoTransform(true);
        if (!reader.canRead()) Undecodable(file, reader, 0);
        // Qt's GIF reader gives 100 ms where the file gives no delay.
        const std::vector<int> stated =
            reader.format() == "gif" ? moviemaker::GifFrameDelays(file) : std::vector<int>{};
        for (int frame = 0; frame == 0 || reader.canRead(); ++frame) {
            const QImage image = reader.read();
            if (image.isNull()) Undecodable(file, reader, frame);
            ToGray(image, gray);
            const auto index = static_cast<std::size_t>(frame);
            take(gray, index < stated.size() ? stated[index] : std::max(0, reader.nextImageDelay()));
        }
    }
}

std::vector<moviemaker::Frame> PictureMovieFrames(const moviemaker::Options& options) {
    std::vector<moviemaker::Frame> frames;
    DecodePictures(options.images, [&](const moviemaker::GrayImage& gray, int delay_ms) {
        moviemaker::Frame frame = moviemaker::ImageFrame(gray, options.image);
        frame.duration_ms = delay_ms > 0 ? delay_ms : options.duration_ms;
        moviemaker::AppendMerged(frames, frame);
    });
    return frames;
}

}  // namespace movietool
