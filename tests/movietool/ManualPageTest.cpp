// Every line of the manual page's EXAMPLES, taken from the page itself and
// run by a shell as a reader would type it, in a folder holding the picture
// the examples name: each makes its movie and, where it says so, its entry.
// Once an example was refused (a text too wide for --static).
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/MovieFile.h"
#include "support/PlaylistListing.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The page's text with the escapes its examples use undone.
std::string Unescaped(std::string line) {
    for (const auto& [escape, text] : {std::pair{"\\-", "-"}, std::pair{"\\(dq", "\""}, std::pair{"\\e", "\\"}})
        for (std::size_t at = line.find(escape); at != std::string::npos; at = line.find(escape, at + 1))
            line.replace(at, std::string(escape).size(), text);
    return line;
}

// The command lines between .nf and .fi under .SH EXAMPLES.
std::vector<std::string> ExampleLines(const std::string& page) {
    std::ifstream in(page);
    std::vector<std::string> lines;
    bool examples = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) examples = line == ".SH EXAMPLES";
        else if (examples && !line.empty() && line[0] != '.') lines.push_back(Unescaped(line));
    }
    return lines;
}

TEST(ManualPageTest, EveryExampleWorks) {
    const std::vector<std::string> lines = ExampleLines(MANUAL_PAGE);
    ASSERT_GE(lines.size(), 3u) << "no EXAMPLES found in " << MANUAL_PAGE;
    testsupport::TempFolder bin;
    fs::create_symlink(MOVIE_TOOL, bin.Path() / "led-matrix-movie");
    testsupport::TempFolder folder;
    QImage logo(120, 40, QImage::Format_RGB32);
    logo.fill(qRgb(0, 0, 0));
    for (int y = 5; y < 35; ++y)
        for (int x = 10; x < 110; x += 2) logo.setPixel(x, y, qRgb(255, 255, 255));
    ASSERT_TRUE(logo.save(QString::fromStdString(folder.File("logo.png"))));
    const std::regex output("(?:-o|--output) ([^ ]+)");
    const std::regex addTo("--add-to ([^ ]+)");
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        ASSERT_EQ(line.rfind("led-matrix-movie ", 0), 0u);
        const auto run =
            testsupport::RunProgram("/bin/sh", folder.Path(), {"-c", "PATH='" + bin.Path().string() + "':$PATH; " + line});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.err, "");
        std::smatch movie, playlist;
        ASSERT_TRUE(std::regex_search(line, movie, output));
        ASSERT_TRUE(fs::exists(folder.File(movie[1])));
        EXPECT_GE(testsupport::ReadMovieFile(folder.File(movie[1])).frameCount, 1);
        if (!std::regex_search(line, playlist, addTo)) continue;
        const auto listed = testsupport::ListedEntries(folder.File(playlist[1]));
        ASSERT_FALSE(listed.empty());
        EXPECT_NE(listed.back().find("|" + movie[1].str() + "|"), std::string::npos) << listed.back();
    }
}

}  // namespace
