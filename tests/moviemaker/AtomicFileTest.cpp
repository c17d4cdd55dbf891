// Files written beside their target and renamed into place: what creating
// refuses, what --force may replace, and what a stop signal leaves behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "moviemaker/AtomicFile.h"
#include "moviemaker/Refusal.h"
#include "moviemaker/TemporaryFiles.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Creating never replaces a file that is there, unless asked to; a refusal
// leaves the file and no temporary one.
TEST(AtomicFileTest, CreatingRefusesAnExistingFileUnlessAskedToReplace) {
    testsupport::TempFolder folder;
    const std::string movie = folder.Write("m.xml", "keep me");
    EXPECT_THROW(moviemaker::WriteNewFile(movie, "new", false), moviemaker::Refusal);
    EXPECT_EQ(testsupport::FileText(movie), "keep me");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"m.xml"});

    moviemaker::WriteNewFile(movie, "new", true);
    EXPECT_EQ(testsupport::FileText(movie), "new");
    moviemaker::WriteNewFile(folder.File("n.xml"), "fresh", false);
    EXPECT_EQ(testsupport::FileText(folder.File("n.xml")), "fresh");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"m.xml", "n.xml"}));
}

// Replacing puts a file where a regular file was, or where a link to one
// leads (the link stays); anything else is refused and stays as it was, the
// device a link leads to included.
TEST(AtomicFileTest, ReplacingTakesOnlyRegularFiles) {
    testsupport::TempFolder folder;
    folder.Write("real.xml", "old");
    fs::create_directories(folder.Path() / "folder");
    ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
    fs::create_symlink("real.xml", folder.Path() / "link.xml");
    fs::create_symlink("fifo", folder.Path() / "to-fifo");
    // A device of the test's own (a null device, as root can make one), so
    // that a replacement gone wrong never reaches the system's /dev.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod(folder.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        fs::create_symlink("null", folder.Path() / "to-device");
    }
    // What /dev/stdout leads to when standard output is a pipe.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(pipeEnds[1]), folder.Path() / "to-pipe");
    fs::create_symlink("gone.xml", folder.Path() / "dangling");
    const auto names = folder.Names();
    struct Row {
        const char* name;
        const char* target;
        bool replaced;
    };
    const Row rows[] = {
        {"a regular file", "real.xml", true},
        {"a link to a regular file", "link.xml", true},
        {"a FIFO", "fifo", false},
        {"a link to a FIFO", "to-fifo", false},
        {"a device", "null", false},
        {"a link to a device", "to-device", false},
        {"a pipe through /proc/self/fd, as /dev/stdout leads to one", "to-pipe", false},
        {"a link leading nowhere", "dangling", false},
        {"a folder", "folder", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string target = folder.File(row.target);
        if (!fs::exists(fs::symlink_status(target))) continue;  // a device, when not root
        const auto before = fs::symlink_status(target).type();
        std::string outcome = "replaced";
        try {
            moviemaker::WriteNewFile(target, std::string("new ") + row.target, true);
        } catch (const moviemaker::Refusal& refusal) {
            outcome = refusal.what();
        }
        if (row.replaced) {
            EXPECT_EQ(outcome, "replaced");
            EXPECT_EQ(testsupport::FileText(target), std::string("new ") + row.target);
        } else {
            EXPECT_EQ(outcome, "'" + target + "' is not a regular file, which alone --force replaces");
        }
        EXPECT_EQ(fs::symlink_status(target).type(), before);
        EXPECT_EQ(folder.Names(), names);
    }
    EXPECT_EQ(testsupport::FileText(folder.File("real.xml")), "new link.xml");
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    if (!root) GTEST_SKIP() << "the device rows need root, which alone makes device nodes";
}

// A folder that is not there: the write fails and leaves nothing.
TEST(AtomicFileTest, AFailedWriteLeavesNothing) {
    testsupport::TempFolder folder;
    EXPECT_THROW(moviemaker::WriteNewFile(folder.File("gone/m.xml"), "x", false), moviemaker::WriteFailure);
    EXPECT_THROW(moviemaker::PendingFile(folder.File("gone/p.xml"), "x", "p.xml", moviemaker::PendingFile::Attributes::Kept),
                 moviemaker::WriteFailure);
    EXPECT_TRUE(folder.Names().empty());
}

// A stop signal while new bytes wait beside their file removes them and ends
// the program by the signal; the file stays as it was. A SIGHUP ignored from
// the start (nohup) stays ignored: sent before SIGTERM, it would otherwise be
// the one that ends the program. The writer runs in a child process that says
// when its bytes are written, then waits for the signals.
TEST(AtomicFileTest, AStopSignalRemovesWaitingBytes) {
    struct Row {
        const char* name;
        bool hangUpIgnored;
        std::vector<int> sent;
        int ending;
    };
    const Row rows[] = {
        {"SIGINT", false, {SIGINT}, SIGINT},
        {"SIGTERM", false, {SIGTERM}, SIGTERM},
        {"SIGHUP", false, {SIGHUP}, SIGHUP},
        {"SIGHUP under nohup, then SIGTERM", true, {SIGHUP, SIGTERM}, SIGTERM},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TempFolder folder;
        const std::string file = folder.Write("playlist.xml", "old");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // The child never returns into the test program.
            try {
                ::close(ready[0]);
                if (row.hangUpIgnored) std::signal(SIGHUP, SIG_IGN);
                moviemaker::RemoveTemporariesOnStopSignals();
                moviemaker::PendingFile waiting(file, "new", file, moviemaker::PendingFile::Attributes::Kept);
                moviemaker::PendingFile second(folder.File("movie.xml"), "movie", "movie.xml",
                                               moviemaker::PendingFile::Attributes::New);
                if (::write(ready[1], "w", 1) != 1) ::_exit(3);
                for (;;) ::pause();
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(ready[1]);
        char said = 0;
        ASSERT_EQ(::read(ready[0], &said, 1), 1) << "the child ended before its bytes were written";
        ::close(ready[0]);
        EXPECT_EQ(folder.Names().size(), 3u) << "two temporary files beside the playlist";
        for (const int signal : row.sent) ASSERT_EQ(::kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), row.ending);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"playlist.xml"});
        EXPECT_EQ(testsupport::FileText(file), "old");
    }
}

}  // namespace
