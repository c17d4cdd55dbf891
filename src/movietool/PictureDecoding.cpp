#include "PictureDecoding.h"

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

#include "DecoderMessages.h"
#include "moviemaker/GifDelays.h"
#include "moviemaker/JpegEnd.h"
#include "moviemaker/Refusal.h"

namespace movietool {
namespace {

// A picture of more pixels is decoded scaled down to about this many: still
// some 3,000 picture pixels to each matrix pixel, and 4 MiB decoded instead
// of the hundreds a photograph from a current phone takes.
constexpr double kMaxDecodedPixels = 1 << 20;

[[noreturn]] void Undecodable(const std::string& file, const QImageReader& reader, int frame,
                              const DecoderMessages& messages) {
    const std::string where = frame > 0 ? " (frame " + std::to_string(frame + 1) + ")" : "";
    const std::string said = messages.Text();
    throw moviemaker::Refusal("cannot read the picture '" + file + "'" + where + ": " +
                              reader.errorString().toStdString() + (said.empty() ? "" : " (" + said + ")"));
}

// Decoders take a file cut short without an error, and the reader's error
// state stays clear: the file's own structure tells.
void RefuseCutOff(const std::string& file, const QByteArray& format, std::vector<int>& gifDelays) {
    std::size_t whole = 0;
    if (format == "gif") {
        moviemaker::GifDelays gif = moviemaker::GifFrameDelays(file);
        gifDelays = std::move(gif.ms);
        if (gif.whole) return;
        whole = gifDelays.size();
    } else if (format != "jpeg" || moviemaker::JpegIsWhole(file)) {
        return;
    }
    throw moviemaker::Refusal("the picture '" + file + "' is cut off after frame " + std::to_string(whole));
}

// Asks for a picture far larger than the matrix needs to be decoded scaled
// down, its aspect kept. JPEG decodes it so at a fraction of the memory;
// other formats still decode it whole first.
void AskForScaledSize(QImageReader& reader) {
    const QSize size = reader.size();
    const double pixels = static_cast<double>(size.width()) * size.height();
    if (!size.isValid() || pixels <= kMaxDecodedPixels) return;
    const double factor = std::sqrt(kMaxDecodedPixels / pixels);
    const auto scaled = [&](int length) { return std::max(1, static_cast<int>(std::lround(length * factor))); };
    reader.setScaledSize(QSize(scaled(size.width()), scaled(size.height())));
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
        const DecoderMessages messages;
        QImageReader reader(QString::fromLocal8Bit(file.c_str()));
        // Photographs stand the way the camera says.
        reader.setAutoTransform(true);
        if (!reader.canRead()) Undecodable(file, reader, 0, messages);
        // Qt's GIF reader gives 100 ms where the file gives no delay.
        std::vector<int> stated;
        RefuseCutOff(file, reader.format(), stated);
        AskForScaledSize(reader);
        for (int frame = 0; frame == 0 || reader.canRead(); ++frame) {
            const QImage image = reader.read();
            if (image.isNull()) Undecodable(file, reader, frame, messages);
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
