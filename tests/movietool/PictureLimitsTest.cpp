// Pictures at the edges of what led-matrix-movie takes: a photograph from a
// current phone, larger decoded than Qt's allocation limit, and animations
// cut short, which decoders take quietly.
#include <gtest/gtest.h>

#include <QImage>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/MovieFile.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Outcome = testsupport::ProgramOutcome;

Outcome RunTool(const fs::path& folder, const std::vector<std::string>& arguments) {
    return testsupport::RunProgram(MOVIE_TOOL, folder, arguments);
}

// A JPEG of 6000 x 6000 pixels, 144 MB decoded at four bytes a pixel, more
// than Qt's allocation limit allows: the left half black, the right half
// white. It is decoded scaled down and taken, where it was refused beside a
// line of Qt's own.
TEST(PictureLimitsTest, APhotoFromAPhoneIsDecodedScaledDown) {
    testsupport::TempFolder folder;
    {
        QImage photo(6000, 6000, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) line[x] = x < 3000 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
        ASSERT_TRUE(photo.save(QString::fromStdString(folder.File("photo.jpg")), nullptr, 90));
    }
    const Outcome run = RunTool(folder.Path(), {"image", "photo.jpg", "--stretch", "-o", "photo.xml"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto frames = testsupport::ReadMovieFile(folder.File("photo.xml")).frames;
    ASSERT_EQ(frames.size(), 1u);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(frames[0].rows[r], r < 5 ? "000000000111111111" : std::string(18, '0')) << r;
}

// A picture over Qt's limit all the same (a BMP is decoded whole before any
// scaling) is refused in one line, which holds what Qt said: Qt's own line
// once stood beside it. The limit is lowered to 1 MB (QT_IMAGEIO_MAXALLOC),
// so that the file stays small.
TEST(PictureLimitsTest, APictureOverQtsLimitIsRefusedInOneLine) {
    testsupport::TempFolder folder;
    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(qRgb(255, 255, 255));
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("wide.bmp"))));
    ::setenv("QT_IMAGEIO_MAXALLOC", "1", 1);
    const Outcome run = RunTool(folder.Path(), {"image", "wide.bmp", "-o", "wide.xml"});
    ::unsetenv("QT_IMAGEIO_MAXALLOC");
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err,
              "led-matrix-movie: cannot read the picture 'wide.bmp': Unable to read image data (QImageIOHandler: "
              "Rejecting image as it exceeds the current allocation limit of 1 megabytes)\n");
    EXPECT_FALSE(fs::exists(folder.File("wide.xml")));
}

// An animated GIF of four frames cut short: refused, naming the last whole
// frame, where decoders once gave the frames before the cut and exit 0.
TEST(PictureLimitsTest, AnAnimationCutShortIsRefused) {
    if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "needs ImageMagick's convert";
    testsupport::TempFolder folder;
    std::string command = "cd '" + folder.Path().string() + "' && convert";
    for (int f = 0; f < 4; ++f) {
        QImage frame(18, 5, QImage::Format_RGB32);
        frame.fill(qRgb(0, 0, 0));
        for (int y = 0; y < 5; ++y) frame.setPixel(f * 4, y, qRgb(255, 255, 255));
        const std::string name = "frame" + std::to_string(f) + ".png";
        ASSERT_TRUE(frame.save(QString::fromStdString(folder.File(name))));
        command += " -delay 10 " + name;
    }
    ASSERT_EQ(std::system((command + " four.gif").c_str()), 0) << command;
    const std::string gif = testsupport::FileText(folder.File("four.gif"));
    // Each frame starts with its graphic control extension.
    std::vector<std::size_t> starts;
    for (std::size_t at = gif.find("\x21\xF9\x04"); at != std::string::npos; at = gif.find("\x21\xF9\x04", at + 1))
        starts.push_back(at);
    ASSERT_EQ(starts.size(), 4u);
    ASSERT_EQ(gif.back(), '\x3B') << "the trailer";
    struct Row {
        const char* name;
        std::size_t length;
        const char* says;
    };
    const Row rows[] = {
        {"cut in the third frame's picture", starts[2] + 20, "cut off after frame 2"},
        {"cut before the second frame", starts[1], "cut off after frame 1"},
        {"only the trailer missing", gif.size() - 1, "cut off after frame 4"},
    };
    const Outcome whole = RunTool(folder.Path(), {"image", "four.gif", "-o", "whole.xml"});
    ASSERT_EQ(whole.code, 0) << whole.err;
    EXPECT_EQ(testsupport::ReadMovieFile(folder.File("whole.xml")).frames.size(), 4u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        folder.Write("cut.gif", gif.substr(0, row.length));
        const Outcome run = RunTool(folder.Path(), {"image", "cut.gif", "-o", "cut.xml"});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, std::string("led-matrix-movie: the picture 'cut.gif' is ") + row.says + "\n");
        EXPECT_FALSE(fs::exists(folder.File("cut.xml")));
    }
}

}  // namespace
