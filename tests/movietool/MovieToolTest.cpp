// led-matrix-movie run as a program: pictures the tests draw themselves
// become frames, texts become scrollers, entries go into playlists, and what
// it refuses leaves every file as it was. Its movies and playlists are read
// back with the player's own document classes.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/MovieFile.h"
#include "support/PlaylistListing.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::MovieFile;
using testsupport::Rows;

using Outcome = testsupport::ProgramOutcome;
using testsupport::FileText;

// Runs the tool with `folder` as its working directory, so the tests pass bare names such as
// "hi.xml" and look for the result under the same name in the temporary folder. The arguments go
// over as a list, one string each, so a text with blanks needs no quoting.
Outcome RunTool(const fs::path& folder, const std::vector<std::string>& arguments) {
    return testsupport::RunProgram(MOVIE_TOOL, folder, arguments);
}

// A picture whose pixel (x, y) has the grey level `level(x, y)`.
QImage Draw(int width, int height, const std::function<int(int, int)>& level) {
    // QImage leaves the pixels of a new image uninitialised, so the loops below have to set each
    // of them. RGB32 has no alpha channel: what is drawn here is opaque.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Keep levels within 0 to 255, since qRgb uses just the low eight bits of each part
            // and 256 would come out black.
            const int g = level(x, y);
            image.setPixel(x, y, qRgb(g, g, g));
        }
    return image;
}

// Rows of an 18-column picture: '1' where `lit(x, y)`, for rows 0..rows-1.
std::vector<std::string> RowsWhere(int rows, const std::function<bool(int, int)>& lit) {
    // `lit` is asked for columns 0 to 17 of each row, top row first, so the strings stand in the
    // order in which a movie's rows are read back.
    std::vector<std::string> out;
    for (int y = 0; y < rows; ++y) {
        std::string row;
        for (int x = 0; x < 18; ++x) row += lit(x, y) ? '1' : '0';
        out.push_back(row);
    }
    // The frames read back have eight rows even when the picture fills five, so a list of five
    // goes through Rows before it can be compared with them.
    return Rows(out);
}

// For frames whose rows are all alike: Repeat(six, 5) stands for five lit rows with rows 5 to 7
// dark, while Repeat(six, 8) fills the whole height.
std::vector<std::string> Repeat(const std::string& row, int rows) { return Rows(std::vector<std::string>(rows, row)); }

// A picture still in memory with the name it gets in the test's folder. The suffix of `file`
// matters, because Save lets it choose the format.
struct Picture {
    std::string file;
    QImage image;
};

// What a test compares of a frame: its duration in milliseconds and its rows from the top, each a
// string of 18 characters '0' or '1'.
struct Expected {
    int duration;
    std::vector<std::string> rows;
};

// GoogleTest builds a new fixture for each TEST_F, so no test sees another's files. The rows of a
// table inside one test do share the folder, and some of them rely on that.
class MovieToolTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;

    // A failed ASSERT leaves just this helper, not the test that called it: the test is marked
    // failed but runs on. With nullptr as the format Qt goes by the file's suffix, and quality 100
    // keeps the JPEG loss small enough for black and white to stay on their sides of the
    // threshold.
    void Save(const Picture& p) {
        ASSERT_TRUE(p.image.save(QString::fromStdString(folder.File(p.file)), nullptr, 100)) << p.file;
    }

    // An animated GIF written by ImageMagick from pictures with their delays in ms.
    void WriteGif(const std::string& file, const std::vector<std::pair<QImage, int>>& frames) {
        // The "&&" keeps convert from running in another folder should the cd fail, and lets the
        // frames be named without a path.
        std::string command = "cd '" + folder.Path().string() + "' && convert";
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The frames pass through PNG, which is lossless, so convert gets exactly the pixels
            // that were drawn.
            const std::string frame = "gif-frame-" + std::to_string(i) + ".png";
            Save({frame, frames[i].first});
            // ImageMagick counts delays in hundredths of a second, so 200 ms becomes "-delay 20",
            // and anything below 10 ms becomes 0. The option applies to the pictures read after
            // it, so it has to stand before the frame's name.
            command += " -delay " + std::to_string(frames[i].second / 10) + " " + frame;
        }
        command += " " + file;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // The frames of `file`, as the player reads them.
    std::vector<Expected> FramesOf(const std::string& file) {
        // Drops all but duration and rows, so that a whole movie can be compared with a table's
        // `frames` in a single EXPECT_EQ. Tests that need the title or the counts call
        // ReadMovieFile themselves.
        const MovieFile m = testsupport::ReadMovieFile(folder.File(file));
        std::vector<Expected> frames;
        for (const auto& f : m.frames) frames.push_back({f.duration, f.rows});
        return frames;
    }
};

// Comparing two vectors of Expected calls this for their elements. It has to stay in the namespace
// of Expected, where argument-dependent lookup finds it.
bool operator==(const Expected& a, const Expected& b) { return a.duration == b.duration && a.rows == b.rows; }
// GoogleTest finds this by its name and the argument's type, and prints a failed comparison as
// "100ms 1110..." rather than as raw bytes.
void PrintTo(const Expected& e, std::ostream* out) {
    *out << e.duration << "ms";
    for (const auto& r : e.rows) *out << " " << r;
}

// One unlit row of the display, 18 columns wide.
const std::string kDark(18, '0');

TEST_F(MovieToolTest, TextBecomesAScrollerThePlayerLists) {
    // The text is given as UTF-8 bytes: \xC3\xA4 is the one character ä, and the width below
    // counts it as one glyph.
    const Outcome run = RunTool(folder.Path(), {"text", "Hi \xC3\xA4", "-o", "hi.xml", "--step-ms", "40"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const MovieFile m = testsupport::ReadMovieFile(folder.File("hi.xml"));
    // Without a title of its own the movie takes the text, with the ä unchanged after the way
    // through XML and back.
    EXPECT_EQ(m.title, "Hi \xC3\xA4");
    EXPECT_EQ(m.creator, "led-matrix-movie");
    for (const std::string& empty : {m.description, m.author, m.email, m.loop}) EXPECT_EQ(empty, "");
    // Four glyphs of 3, 1, 3 and 3 columns with a gap of one column between neighbours, 13 in all.
    const int width = 3 + 1 + 1 + 1 + 3 + 1 + 3;  // H, i, blank, ä
    // The text moves one column a frame. In frame 0 its left edge is at column 17, in frame 30 at
    // column -13, just out of sight: 13 + 18 = 31 frames.
    EXPECT_EQ(m.frameCount, width + 18);
    // Each step lasts the 40 ms of --step-ms, so 31 frames take 1240 ms.
    EXPECT_EQ(m.duration, (width + 18) * 40);
    EXPECT_EQ(m.width, 18);
    EXPECT_EQ(m.height, 8);
    EXPECT_EQ(m.bits, 1);
    // H's first column, all five rows, at column 17; the last frame dark.
    EXPECT_EQ(m.frames.front().rows, Repeat(std::string(17, '0') + "1", 5));
    // The scroller ends on an empty display, so a repeat does not start with remains of the text
    // still showing.
    EXPECT_EQ(m.frames.back().rows, Repeat(kDark, 8));

    // A text that starts with "-" follows "--".
    const Outcome dash = RunTool(folder.Path(), {"text", "-o", "dash.xml", "--", "-20 %"});
    // Without the "--" the leading "-" would make "-20 %" look like an option. The title shows
    // that the text arrived whole, its dash and blank included.
    ASSERT_EQ(dash.code, 0) << dash.err;
    EXPECT_EQ(testsupport::ReadMovieFile(folder.File("dash.xml")).title, "-20 %");
}

// Pictures of every kind and size: what each frame shows and how long.
TEST_F(MovieToolTest, PicturesBecomeFrames) {
    const auto white = [](bool on) { return on ? 255 : 0; };
    // Row 0 is lit at columns 0, 3, 6 and so on, row 1 at 1, 4, 7, so a shift or a swap of rows
    // shows. Column 17 is lit throughout, which shows a picture that lost its right edge.
    const auto pattern5 = [](int x, int y) { return (x + 2 * y) % 3 == 0 || x == 17; };
    // Lights columns 1, 6, 11 and 16 in row 0 but 3, 8 and 13 in row 1. Row 4 stays dark, since x
    // * 5 never leaves a remainder of 1.
    const auto pattern8 = [](int x, int y) { return (x * (y + 1)) % 5 == 1; };
    // Twice the size of the 18 x 5 area, with 12 of its 36 columns lit. The same picture serves
    // fit, crop and stretch, so just the way of scaling differs between those rows.
    const auto leftThird36 = Draw(36, 10, [&](int x, int) { return white(x < 12); });
    // The 12 lit columns at half width.
    const std::string six = "111111000000000000";
    // One run of the tool: `pictures` are saved and passed in this order, `options` follow them,
    // and `frames` is the whole movie expected.
    struct Row {
        const char* name;
        std::vector<Picture> pictures;
        std::vector<std::string> options;
        std::vector<Expected> frames;
    };
    // How the sizes come about, 36 x 10 into 18 x 8: fit takes the smaller scale, 0.5, giving 18 x
    // 5 with one dark row above and two below. Crop takes the larger, 0.8, giving 28.8 columns, of
    // which 5.4 go on each side; the lit edge at 9.6 lands at 4.2, so four columns stay lit.
    // Fitting 18 x 8 into five rows scales by 0.625: 11 columns wide, and source rows 5 to 7
    // become rows 3 and 4.
    const std::vector<Row> rows = {
        {"18 x 5 PNG maps pixel for pixel",
         {{"p.png", Draw(18, 5, [&](int x, int y) { return white(pattern5(x, y)); })}},
         {},
         {{100, RowsWhere(5, pattern5)}}},
        {"18 x 5 BMP, too",
         {{"p.bmp", Draw(18, 5, [&](int x, int y) { return white(pattern5(x, y)); })}},
         {},
         {{100, RowsWhere(5, pattern5)}}},
        {"18 x 5 JPEG in blocks of three",
         {{"p.jpg", Draw(18, 5, [&](int x, int) { return white(x / 3 % 2 == 0); })}},
         {},
         {{100, Repeat("111000111000111000", 5)}}},
        {"18 x 8 with --rows 8 maps pixel for pixel",
         {{"p.png", Draw(18, 8, [&](int x, int y) { return white(pattern8(x, y)); })}},
         {"--rows", "8"},
         {{100, RowsWhere(8, pattern8)}}},
        {"18 x 5 with --rows 8 maps pixel for pixel into rows 0 to 4",
         {{"p.png", Draw(18, 5, [&](int x, int y) { return white(pattern5(x, y)); })}},
         {"--rows", "8"},
         {{100, RowsWhere(5, pattern5)}}},
        // Once mapped pixel for pixel, rows 5 to 7 were dropped.
        {"18 x 8 with five rows is fit like any picture: its rows 5 to 7 land in rows 3 and 4",
         {{"low.png", Draw(18, 8, [&](int, int y) { return white(y >= 5); })}},
         {},
         {{100, {kDark, kDark, kDark, "000111111111110000", "000111111111110000", kDark, kDark, kDark}}}},
        {"36 x 10, fit into five rows", {{"w.png", leftThird36}}, {}, {{100, Repeat(six, 5)}}},
        {"36 x 10, fit into eight rows: margins above and below",
         {{"w.png", leftThird36}},
         {"--fit", "--rows", "8"},
         {{100, {kDark, six, six, six, six, six, kDark, kDark}}}},
        {"36 x 10, crop into eight rows: the sides cut",
         {{"w.png", leftThird36}},
         {"--crop", "--rows", "8"},
         {{100, Repeat("111100000000000000", 8)}}},
        {"36 x 10, stretch into eight rows",
         {{"w.png", leftThird36}},
         {"--stretch", "--rows", "8"},
         {{100, Repeat(six, 8)}}},
        {"grey 128 (50.2 %) at threshold 50: lit",
         {{"g.png", Draw(18, 5, [](int, int) { return 128; })}},
         {"--threshold", "50"},
         {{100, Repeat(std::string(18, '1'), 5)}}},
        {"grey 128 (50.2 %) at threshold 51: dark",
         {{"g.png", Draw(18, 5, [](int, int) { return 128; })}},
         {"--threshold", "51"},
         {{100, Repeat(kDark, 8)}}},
        {"invert lights the dark half",
         {{"h.png", Draw(18, 5, [&](int x, int) { return white(x < 9); })}},
         {"--invert"},
         {{100, Repeat("000000000111111111", 5)}}},
        {"a transparent picture is dark",
         {{"t.png", [] {
               // This one cannot come from Draw, because it needs a format with an alpha channel.
               QImage i(18, 5, QImage::Format_ARGB32);
               // White with alpha 0: were the alpha ignored, the whole picture would light up, so
               // a dark frame proves that it counts.
               i.fill(qRgba(255, 255, 255, 0));
               return i;
           }()}},
         {},
         {{100, Repeat(kDark, 8)}}},
        {"identical neighbours merge, their durations added",
         {{"a.png", Draw(18, 5, [&](int x, int) { return white(x < 9); })},
          {"b.png", Draw(18, 5, [&](int x, int) { return white(x < 9); })},
          {"c.png", Draw(18, 5, [&](int x, int) { return white(x >= 9); })},
          {"d.png", Draw(18, 5, [&](int x, int) { return white(x < 9); })}},
         {"--duration-ms", "250"},
         {{500, Repeat("111111111000000000", 5)},
          {250, Repeat("000000000111111111", 5)},
          {250, Repeat("111111111000000000", 5)}}},
    };
    // All rows run in one folder, and names such as "p.png" return, so each row's pictures replace
    // those of the row before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments{"image"};
        for (const Picture& p : row.pictures) {
            Save(p);
            arguments.push_back(p.file);
        }
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        // movie.xml is still there from the row before, and without --force the tool would refuse
        // to replace it.
        arguments.insert(arguments.end(), {"-o", "movie.xml", "--force"});
        const Outcome run = RunTool(folder.Path(), arguments);
        ASSERT_EQ(run.code, 0) << run.err;
        // Compares the number of frames too. In the merging case a and b become one frame of 500
        // ms, while d, equal to them but parted from them by c, stays a frame of its own.
        EXPECT_EQ(FramesOf("movie.xml"), row.frames);
    }
}

// An animated GIF: every frame in order, with its own delay; a delay of 0
// means none given, so --duration-ms (100 without it) holds.
TEST_F(MovieToolTest, AnimatedGifFramesKeepTheirDelays) {
    // Qt reads GIFs but does not write them, so the test needs convert. Where that is not
    // installed the test is skipped, not failed.
    if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "needs ImageMagick's convert";
    const QImage left = Draw(18, 5, [](int x, int) { return x < 9 ? 255 : 0; });
    const QImage right = Draw(18, 5, [](int x, int) { return x >= 9 ? 255 : 0; });
    // The two frames are mirror images, so they cannot merge, and one that is missing or out of
    // order shows.
    WriteGif("two.gif", {{left, 0}, {right, 200}});
    const Expected first{100, Repeat("111111111000000000", 5)};
    const Expected second{200, Repeat("000000000111111111", 5)};
    struct Row {
        const char* name;
        std::vector<std::string> options;
        std::vector<Expected> frames;
    };
    // --duration-ms 300 changes the first frame alone: the second keeps the 200 ms that the GIF
    // states.
    const Row rows[] = {
        {"default duration for the frame without a delay", {}, {first, second}},
        {"--duration-ms for the frame without a delay", {"--duration-ms", "300"}, {{300, first.rows}, second}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments{"image", "two.gif", "-o", "gif.xml", "--force"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const Outcome run = RunTool(folder.Path(), arguments);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(FramesOf("gif.xml"), row.frames);
        // A movie made from a picture is named after the file without its suffix.
        EXPECT_EQ(testsupport::ReadMovieFile(folder.File("gif.xml")).title, "two");
    }
}

// Error diffusion spreads a grey over the frame instead of lighting all of it.
TEST_F(MovieToolTest, DitherSpreadsAGrey) {
    // One even grey: a plain threshold would light all 90 pixels or none, so a count in between
    // can come from dithering alone.
    Save({"g.png", Draw(18, 5, [](int, int) { return 128; })});
    const Outcome run = RunTool(folder.Path(), {"image", "g.png", "--dither", "-o", "d.xml"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto frames = FramesOf("d.xml");
    ASSERT_EQ(frames.size(), 1u);
    // Counts the lit pixels of the five rows in use. 128 of 255 is 50.2 %, so about 45 of the 90
    // should be lit.
    int lit = 0;
    for (int r = 0; r < 5; ++r)
        for (const char c : frames[0].rows[r]) lit += c == '1';
    // The bounds leave five pixels either way, so the test does not depend on the exact pattern or
    // on the error lost at the edges.
    EXPECT_GE(lit, 40);
    EXPECT_LE(lit, 50);
    // The error must not spill into the rows below the picture.
    for (int r = 5; r < 8; ++r) EXPECT_EQ(frames[0].rows[r], kDark);
}

// --add-to: the entry names the movie relative to the playlist's folder, the
// name defaults to the title, a missing playlist is made, comments stay.
TEST_F(MovieToolTest, AddToAppendsAnEntryThePlayerLists) {
    // The indents, the line breaks and the comment are there on purpose: the check at the end
    // wants them back byte for byte.
    const std::string original = "<playlist>\n  <header><name>Shop</name></header>\n  <!-- keep me -->\n"
                                 "  <ani><name>Old</name><path>old.xml</path><replay>1</replay></ani>\n</playlist>\n";
    folder.Write("shop/playlist.xml", original);
    // `listed` holds the playlist's entries after the run, as "name|path|replay".
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string playlist;
        std::vector<std::string> listed;
    };
    // The order of the rows matters: the second adds to the playlist the first has changed and so
    // expects "Sale" too. Paths count from the playlist's folder, not from the working directory:
    // shop/movies/sale.xml becomes movies/sale.xml, and up.xml seen from other/ becomes ../up.xml.
    // Without --replay the entry gets 0.
    const Row rows[] = {
        {"a movie in a folder below the playlist's",
         {"text", "Sale", "-o", "shop/movies/sale.xml", "--add-to", "shop/playlist.xml"},
         "shop/playlist.xml",
         {"Old|old.xml|1", "Sale|movies/sale.xml|0"}},
        {"beside it, named, with replays",
         {"text", "Hi", "-o", "shop/hi.xml", "--add-to", "shop/playlist.xml", "--name", "Greeting", "--replay", "3"},
         "shop/playlist.xml",
         {"Old|old.xml|1", "Sale|movies/sale.xml|0", "Greeting|hi.xml|3"}},
        {"a movie beside the playlist's folder; a new playlist",
         {"text", "Up", "-o", "up.xml", "--add-to", "other/playlist.xml"},
         "other/playlist.xml",
         {"Up|../up.xml|0"}},
    };
    // The tool refuses an output or a playlist whose folder does not exist, so the test makes the
    // folders first. In "other" just the playlist is missing.
    fs::create_directories(folder.Path() / "shop/movies");
    fs::create_directories(folder.Path() / "other");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome run = RunTool(folder.Path(), row.arguments);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(testsupport::ListedEntries(folder.File(row.playlist)), row.listed);
    }
    const std::string now = FileText(folder.File("shop/playlist.xml"));
    // The last 12 bytes are "</playlist>" and its line break, before which new entries go. All
    // that stood ahead of them has to be unchanged after two additions.
    EXPECT_EQ(now.substr(0, original.size() - 12), original.substr(0, original.size() - 12));
    EXPECT_NE(now.find("<!-- keep me -->"), std::string::npos);
}

// What is refused: one line on standard error, exit code 2, and every file as
// it was (no movie, no temporary file, the playlist unchanged).
TEST_F(MovieToolTest, RefusalsLeaveEveryFileAsItWas) {
    const std::string playlist = "<playlist><header><name>P</name></header></playlist>";
    folder.Write("playlist.xml", playlist);
    // The ani element is never closed, so the XML parser has to give up on it.
    folder.Write("broken.xml", "<playlist><ani></playlist>");
    folder.Write("taken.xml", "keep me");
    // The suffix promises a PNG but the bytes are plain text, so the file opens and then fails to
    // decode.
    folder.Write("garbage.png", "this is no picture");
    Save({"ok.png", Draw(18, 5, [](int, int) { return 255; })});
    // Pictures cut short: a JPEG without the end of its scan, a PNG without
    // its end (libpng says so on standard error itself).
    Save({"whole.jpg", Draw(64, 32, [](int x, int y) { return (x * 7 + y * 13) % 256; })});
    Save({"whole.png", Draw(64, 32, [](int x, int y) { return (x * 7 + y * 13) % 256; })});
    for (const auto& [whole, cut] : {std::pair{"whole.jpg", "cut.jpg"}, std::pair{"whole.png", "cut.png"}}) {
        // The bytes have to be read before the whole file is removed. The product comes first in
        // size * 2 / 3, because 2 / 3 alone is 0 in integers: of 1000 bytes 666 stay.
        const std::string bytes = FileText(folder.File(whole));
        folder.Write(cut, bytes.substr(0, bytes.size() * 2 / 3));
        fs::remove(folder.File(whole));
    }
    // What --force must not replace; a device of the test's own, so that a
    // replacement gone wrong never reaches the system's /dev.
    ASSERT_EQ(::mkfifo(folder.File("fifo.xml").c_str(), 0600), 0);
    // A relative link target counts from the link's own folder, so this one leads to the FIFO
    // beside it.
    fs::create_symlink("fifo.xml", folder.Path() / "to-fifo.xml");
    // Making a device node takes root's rights. Without them the device row of the table falls
    // back to the FIFO, so that the row still runs.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod(folder.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        fs::create_symlink("null", folder.Path() / "to-device.xml");
    }
    // Taken once all files are in place and before the first run: a name that appears or vanishes
    // later is the tool's doing. It holds names alone, so contents are compared separately.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder.Path())) files.insert(entry.path().filename().string());
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string says;  // a part of the line
    };
    // Positions in the messages count from 1: the yen sign is the tenth character of its text, and
    // \xE4 the second byte of its path. Several values lie just past a limit: 19 columns on a
    // display of 18, threshold 101, 3600001 ms against an hour of 3600000. The row with
    // garbage.png and the FIFO expects the complaint about the output, which shows that the output
    // is checked before pictures are read.
    const Row rows[] = {
        {"a character the font lacks", {"text", "Preis: 5 \xC2\xA5", "-o", "m.xml"},
         "the font has no character '\xC2\xA5' (U+00A5) at position 10"},
        {"a missing picture", {"image", "ok.png", "missing.png", "-o", "m.xml"}, "'missing.png'"},
        {"an undecodable picture", {"image", "garbage.png", "-o", "m.xml"}, "'garbage.png'"},
        {"an output that exists", {"text", "Hi", "-o", "taken.xml"}, "'taken.xml' exists"},
        {"a playlist that is not well-formed", {"text", "Hi", "-o", "m.xml", "--add-to", "broken.xml"},
         "the playlist 'broken.xml'"},
        {"a playlist of another root", {"text", "Hi", "-o", "m.xml", "--add-to", "ok.png"}, "the playlist 'ok.png'"},
        {"an output folder that is not there", {"text", "Hi", "-o", "nowhere/m.xml"}, "does not exist"},
        {"a playlist folder that is not there", {"text", "Hi", "-o", "m.xml", "--add-to", "nowhere/playlist.xml"},
         "does not exist"},
        {"text too wide for --static", {"text", "MM00", "--static", "-o", "m.xml"}, "19 columns"},
        {"a JPEG cut short", {"image", "ok.png", "cut.jpg", "-o", "m.xml"}, "the picture 'cut.jpg' is cut off after frame 0"},
        {"a PNG cut short, with libpng's own words", {"image", "cut.png", "-o", "m.xml"},
         "cannot read the picture 'cut.png': Unable to read image data (libpng error: "},
        // Once written raw into the playlist, which no player then opened.
        {"a movie name not UTF-8, for a playlist", {"text", "Hi", "-o", "m\xE4.xml", "--add-to", "playlist.xml"},
         "the movie's path in the playlist is not UTF-8 at byte 2"},
        {"a movie name with a control character, for a playlist",
         {"text", "Hi", "-o", "m\x1B.xml", "--add-to", "playlist.xml"},
         "the movie's path in the playlist holds a control character"},
        {"--force onto a FIFO", {"text", "Hi", "-o", "fifo.xml", "--force"}, "'fifo.xml' is not a regular file"},
        {"--force onto a FIFO, refused before any picture is read",
         {"image", "garbage.png", "-o", "fifo.xml", "--force"}, "'fifo.xml' is not a regular file"},
        {"--force onto a link to a FIFO", {"text", "Hi", "-o", "to-fifo.xml", "--force"},
         "'to-fifo.xml' is not a regular file"},
        {"--force onto a link to a device", {"text", "Hi", "-o", root ? "to-device.xml" : "fifo.xml", "--force"},
         "is not a regular file"},
        {"--threshold 101", {"image", "ok.png", "--threshold", "101", "-o", "m.xml"}, "--threshold"},
        {"--threshold -1", {"image", "ok.png", "--threshold=-1", "-o", "m.xml"}, "--threshold"},
        {"--rows 6", {"image", "ok.png", "--rows", "6", "-o", "m.xml"}, "--rows"},
        {"--step-ms 0", {"text", "Hi", "--step-ms", "0", "-o", "m.xml"}, "--step-ms"},
        {"--hold-ms beyond an hour", {"text", "Hi", "--hold-ms", "3600001", "-o", "m.xml"}, "--hold-ms"},
        {"--static for 0 ms", {"text", "Hi", "--static", "--hold-ms", "0", "-o", "m.xml"}, "--hold-ms"},
        {"--duration-ms 0", {"image", "ok.png", "--duration-ms", "0", "-o", "m.xml"}, "--duration-ms"},
        {"--replay -1", {"text", "Hi", "-o", "m.xml", "--add-to", "playlist.xml", "--replay", "-1"}, "--replay"},
        {"--replay without --add-to", {"text", "Hi", "-o", "m.xml", "--replay", "1"}, "--add-to"},
        {"an option of the other command", {"text", "Hi", "--dither", "-o", "m.xml"}, "--dither"},
        {"an unknown option", {"text", "Hi", "--colour", "-o", "m.xml"}, "--colour"},
        {"no output", {"text", "Hi"}, "-o"},
        {"no command", {}, "command"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome run = RunTool(folder.Path(), row.arguments);
        // EXPECT rather than ASSERT from here on, so one wrong refusal does not hide the rows
        // after it.
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        // rfind with position 0 can match at the very start alone, so this is a "starts with"
        // check.
        EXPECT_EQ(run.err.rfind("led-matrix-movie: ", 0), 0u) << run.err;
        // Exactly one line break: a library's message printed on its own beside the tool's would
        // make it two.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        std::set<std::string> now;
        for (const auto& entry : fs::directory_iterator(folder.Path())) now.insert(entry.path().filename().string());
        // A temporary file left behind fails here even though its name is not known, because the
        // whole set of names is compared.
        EXPECT_EQ(now, files);
        EXPECT_EQ(FileText(folder.File("taken.xml")), "keep me");
        // Several rows name this playlist and are refused for another reason, so its text must not
        // have been touched by then.
        EXPECT_EQ(FileText(folder.File("playlist.xml")), playlist);
    }
    // --force replaces the output that exists.
    const Outcome forced = RunTool(folder.Path(), {"text", "Hi", "-o", "taken.xml", "--force"});
    // This run has to come after the table, since it changes taken.xml, which each row expects to
    // hold "keep me".
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(testsupport::ReadMovieFile(folder.File("taken.xml")).title, "Hi");
}

TEST_F(MovieToolTest, HelpAndVersion) {
    const Outcome help = RunTool(folder.Path(), {"--help"});
    EXPECT_EQ(help.code, 0);
    // Looks for the usage line anywhere in the standard output, so the rest of the help can change
    // freely.
    EXPECT_NE(help.out.find("Usage: led-matrix-movie text TEXT"), std::string::npos);
    const Outcome version = RunTool(folder.Path(), {"--version"});
    EXPECT_EQ(version.code, 0);
    // Checks the program's name and the blank after it but not the number, so a new version does
    // not break the test.
    EXPECT_EQ(version.out.rfind("led-matrix-movie ", 0), 0u);
}

}  // namespace
