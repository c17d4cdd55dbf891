// Files written beside their target and renamed into place: what replacing
// keeps, and what creating refuses.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "moviemaker/AtomicFile.h"
#include "moviemaker/Refusal.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A playlist reached through a symbolic link stays a link; the file it names
// gets the new bytes and keeps its permissions; no temporary file is left.
TEST(AtomicFileTest, ReplacingKeepsLinkAndPermissions) {
    testsupport::TempFolder folder;
    const std::string real = folder.Write("shows/playlist.xml", "old");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink("shows/playlist.xml", folder.Path() / "playlist.xml");

    moviemaker::ReplaceFile(folder.File("playlist.xml"), "new");

    EXPECT_TRUE(fs::is_symlink(folder.Path() / "playlist.xml"));
    EXPECT_EQ(testsupport::FileText(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(folder.Path() / "shows"), std::vector<std::string>{"playlist.xml"});
}

// Creating never replaces a file that is there, unless asked to; a refusal
// leaves the file and no temporary one.
TEST(AtomicFileTest, CreatingRefusesAnExistingFileUnlessAskedToReplace) {
    testsupport::TempFolder folder;
    const std::string movie = folder.Write("m.xml", "keep me");
    EXPECT_THROW(moviemaker::WriteNewFile(movie, "new", false), moviemaker::Refusal);
    EXPECT_EQ(testsupport::FileText(movie), "keep me");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"m.xml"});

    moviemaker::WriteNewFile(movie, "new", true);
    EXPECT_EQ(testsupport::FileText(movie), "new");
    moviemaker::WriteNewFile(folder.File("n.xml"), "fresh", false);
    EXPECT_EQ(testsupport::FileText(folder.File("n.xml")), "fresh");
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"m.xml", "n.xml"}));
}

// A folder that is not there: the write fails and leaves nothing.
TEST(AtomicFileTest, AFailedWriteLeavesNothing) {
    testsupport::TempFolder folder;
    EXPECT_THROW(moviemaker::WriteNewFile(folder.File("gone/m.xml"), "x", false), moviemaker::WriteFailure);
    EXPECT_THROW(moviemaker::ReplaceFile(folder.File("gone/p.xml"), "x"), moviemaker::WriteFailure);
    EXPECT_TRUE(Names(folder.Path()).empty());
}

}  // namespace
