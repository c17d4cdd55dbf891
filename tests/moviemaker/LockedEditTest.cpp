// Edits of one file from several programs at once, under the lock beside it:
// none is lost, the new bytes wait beside the file until the caller's last
// step, and a replaced file keeps its link, mode, owner and group.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "moviemaker/LockedEdit.h"
#include "moviemaker/Refusal.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// An edit that appends `line` to what the file holds.
moviemaker::FileEdit Appending(const std::string& file, const std::string& line) {
    return [=](bool exists) { return (exists ? testsupport::FileText(file) : std::string()) + line + "\n"; };
}

// Four processes append 40 lines each at the same time: every line is there.
TEST(LockedEditTest, EditsAtOnceFollowOneAnother) {
    testsupport::TempFolder folder;
    const std::string file = folder.File("list.txt");
    constexpr int kWriters = 4, kLines = 40;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child never returns into the test program.
            try {
                for (int k = 0; k < kLines; ++k)
                    moviemaker::EditLocked(file, Appending(file, std::to_string(w) + "." + std::to_string(k)));
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_EQ(status, 0);
    }
    std::istringstream text(testsupport::FileText(file));
    std::set<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.insert(line);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kWriters * kLines));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{".list.txt.lock", "list.txt"}));
}

// The new bytes are written beside the file before the caller's last step
// runs; they replace the file only when it returns, and are removed when it
// throws.
TEST(LockedEditTest, NewBytesWaitForTheLastStep) {
    for (const bool stepFails : {false, true}) {
        SCOPED_TRACE(stepFails ? "the last step fails" : "the last step succeeds");
        testsupport::TempFolder folder;
        const std::string file = folder.Write("playlist.xml", "old");
        std::vector<std::string> seen;
        std::string outcome = "done";
        try {
            moviemaker::EditLocked(
                file, [](bool) { return std::string("new"); },
                [&] {
                    seen = folder.Names();
                    EXPECT_EQ(testsupport::FileText(file), "old");
                    if (stepFails) throw moviemaker::Refusal("the movie cannot be written");
                });
        } catch (const moviemaker::Refusal& refusal) {
            outcome = refusal.what();
        }
        ASSERT_EQ(seen.size(), 3u) << "the lock file, the temporary file and the playlist";
        EXPECT_EQ(seen[1].rfind(".playlist.xml.", 0), 0u) << seen[1];
        EXPECT_EQ(outcome, stepFails ? "the movie cannot be written" : "done");
        EXPECT_EQ(testsupport::FileText(file), stepFails ? "old" : "new");
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{".playlist.xml.lock", "playlist.xml"}));
    }
}

// A file reached through a link: the link stays, the file it names gets the
// new bytes and keeps its mode, and its owner and group when root edits a
// file of another user. The lock lies beside the file itself, so that edits
// through other names take turns with this one.
TEST(LockedEditTest, KeepsLinkModeOwnerAndGroup) {
    testsupport::TempFolder folder;
    const std::string real = folder.Write("shows/playlist.xml", "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(real.c_str(), 4321, 4322), 0);
    }
    fs::create_symlink("shows/playlist.xml", folder.Path() / "playlist.xml");

    moviemaker::EditLocked(folder.File("playlist.xml"), [](bool exists) {
        EXPECT_TRUE(exists);
        return std::string("new");
    });

    EXPECT_TRUE(fs::is_symlink(folder.Path() / "playlist.xml"));
    EXPECT_EQ(testsupport::FileText(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }
    EXPECT_EQ(folder.Names("shows"), (std::vector<std::string>{".playlist.xml.lock", "playlist.xml"}));
    if (!root) GTEST_SKIP() << "owner and group kept only checked as root";
}

// A file that is not there is made, with a new file's mode.
TEST(LockedEditTest, AMissingFileIsMade) {
    testsupport::TempFolder folder;
    const std::string file = folder.File("playlist.xml");
    const mode_t mask = ::umask(022);
    moviemaker::EditLocked(file, [](bool exists) { return std::string(exists ? "edited" : "made"); });
    ::umask(mask);
    EXPECT_EQ(testsupport::FileText(file), "made");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// No lock, no edit: the file stays as it was and the edit is never called.
TEST(LockedEditTest, WithoutItsLockNothingIsEdited) {
    testsupport::TempFolder folder;
    const std::string file = folder.Write("playlist.xml", "old");
    fs::create_directories(folder.Path() / ".playlist.xml.lock");
    bool called = false;
    EXPECT_THROW(moviemaker::EditLocked(file,
                                        [&](bool) {
                                            called = true;
                                            return std::string("new");
                                        }),
                 moviemaker::WriteFailure);
    EXPECT_FALSE(called);
    EXPECT_EQ(testsupport::FileText(file), "old");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{".playlist.xml.lock", "playlist.xml"}));
}

}  // namespace
