// led-matrix-movie's --add-to where more than one program touches the
// playlist: runs at once, a run waiting for the lock another editor holds,
// a stop signal meanwhile, root adding to a user's playlist, and a playlist
// that cannot be written.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/PlaylistListing.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Outcome = testsupport::ProgramOutcome;

Outcome RunTool(const fs::path& folder, const std::vector<std::string>& arguments) {
    return testsupport::RunProgram(MOVIE_TOOL, folder, arguments);
}

const std::string kPlaylist =
    "<playlist>\n  <header><name>Shop</name></header>\n"
    "  <ani><name>Old</name><path>old.xml</path><replay>0</replay></ani>\n</playlist>\n";

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Starts the program in `folder` with its output thrown away. With a gate
// (a pipe), the child first waits until the gate's writing end is closed
// everywhere, so that several start at once.
pid_t Start(const fs::path& folder, const std::vector<std::string>& arguments, const int* gate = nullptr) {
    std::vector<char*> argv{const_cast<char*>(MOVIE_TOOL)};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (gate) {
        ::close(gate[1]);
        char ignored;
        while (::read(gate[0], &ignored, 1) > 0) {
        }
    }
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execv(MOVIE_TOOL, argv.data());
    ::_exit(127);
}

int Wait(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether process `pid` waits for a file lock, as /proc/locks lists waiters.
bool WaitsForALock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, arrow, kind, mode, access, owner;
        words >> number >> arrow >> kind >> mode >> access >> owner;
        if (arrow == "->" && owner == std::to_string(pid)) return true;
    }
    return false;
}

// Waits until `pid` waits for a lock; false when it has not after 20 s.
bool UntilWaitingForALock(pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!WaitsForALock(pid)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether process `pid` catches `signal` (its SigCgt mask in /proc).
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Eight runs at once each add their movie: every entry is there. Without a
// lock, runs read the same playlist and the last rename won: two at once
// lost an entry in 6 of 20 tries, twenty kept 6 or 7 entries.
TEST(PlaylistRunsTest, EightRunsAtOnceLoseNoEntry) {
    testsupport::TempFolder folder;
    folder.Write("playlist.xml", kPlaylist);
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> runs;
    for (int k = 0; k < 8; ++k) {
        const std::string n = std::to_string(k);
        runs.push_back(Start(folder.Path(), {"text", "Run " + n, "-o", "run" + n + ".xml", "--add-to", "playlist.xml"},
                             gate));
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (const pid_t pid : runs) EXPECT_EQ(Wait(pid), 0);
    auto listed = testsupport::ListedEntries(folder.File("playlist.xml"));
    std::sort(listed.begin() + 1, listed.end());
    std::vector<std::string> expected{"Old|old.xml|0"};
    for (int k = 0; k < 8; ++k)
        expected.push_back("Run " + std::to_string(k) + "|run" + std::to_string(k) + ".xml|0");
    EXPECT_EQ(listed, expected);
}

// Another editor holds the playlist's lock: the run waits for it, reads the
// playlist only then (so the other editor's entry stays), and meanwhile
// catches the stop signals, which then remove its temporary files. A stop
// signal while it waits ends it with nothing written.
TEST(PlaylistRunsTest, ARunWaitsForTheLockAnotherEditorHolds) {
    testsupport::TempFolder folder;
    const std::string playlist = folder.Write("playlist.xml", kPlaylist);
    const int lock = ::open(folder.File(".playlist.xml.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const auto before = Names(folder.Path());

    const pid_t stopped = Start(folder.Path(), {"text", "Stop", "-o", "stop.xml", "--add-to", "playlist.xml"});
    ASSERT_TRUE(UntilWaitingForALock(stopped)) << "the run did not wait for the playlist's lock";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_TRUE(Catches(stopped, signal)) << strsignal(signal);
    ASSERT_EQ(::kill(stopped, SIGTERM), 0);
    EXPECT_EQ(Wait(stopped), 128 + SIGTERM);
    EXPECT_EQ(Names(folder.Path()), before);

    const pid_t run = Start(folder.Path(), {"text", "New", "-o", "new.xml", "--add-to", "playlist.xml"});
    ASSERT_TRUE(UntilWaitingForALock(run)) << "the run did not wait for the playlist's lock";
    std::string edited = kPlaylist;
    edited.insert(edited.find("</playlist>"), "  <ani><name>Other</name><path>other.xml</path><replay>1</replay></ani>\n");
    folder.Write("playlist.xml", edited);
    ::close(lock);
    EXPECT_EQ(Wait(run), 0);
    EXPECT_EQ(testsupport::ListedEntries(playlist),
              (std::vector<std::string>{"Old|old.xml|0", "Other|other.xml|1", "New|new.xml|0"}));
}

// Root adds to a user's playlist: it stays the user's, with its mode.
TEST(PlaylistRunsTest, AReplacedPlaylistKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
    testsupport::TempFolder folder;
    const std::string playlist = folder.Write("playlist.xml", kPlaylist);
    ASSERT_EQ(::chown(playlist.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(playlist.c_str(), 0640), 0);
    const Outcome run = RunTool(folder.Path(), {"text", "Hi", "-o", "hi.xml", "--add-to", "playlist.xml"});
    ASSERT_EQ(run.code, 0) << run.err;
    struct stat st {};
    ASSERT_EQ(::stat(playlist.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(testsupport::ListedEntries(playlist).size(), 2u);
}

// The playlist step fails after every check passed: exit 1, and no movie is
// left behind, since the movie is written only once the playlist's new bytes
// are. Made to fail as root too: a folder where the lock file goes, and a
// name whose temporary file (".NAME.XXXXXX") is one too long for the file
// system while the lock file's (".NAME.lock") is not.
TEST(PlaylistRunsTest, APlaylistThatCannotBeWrittenLeavesNoMovie) {
    const std::string longName = std::string(248 - 4, 'p') + ".xml";
    struct Row {
        const char* name;
        std::string playlist;
        std::string blocker;  // a folder made beside it
        const char* says;
    };
    const Row rows[] = {
        {"its lock cannot be made", "playlist.xml", ".playlist.xml.lock", "cannot lock"},
        {"its new bytes cannot be written", longName, "", "File name too long"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TempFolder folder;
        const std::string playlist = folder.Write(row.playlist, kPlaylist);
        if (!row.blocker.empty()) fs::create_directories(folder.Path() / row.blocker);
        const auto before = Names(folder.Path());
        const Outcome run = RunTool(folder.Path(), {"text", "Hi", "-o", "hi.xml", "--add-to", row.playlist});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        auto now = Names(folder.Path());
        now.erase("." + row.playlist + ".lock");
        auto expected = before;
        expected.erase("." + row.playlist + ".lock");
        EXPECT_EQ(now, expected);
        EXPECT_EQ(testsupport::FileText(playlist), kPlaylist);
    }
}

}  // namespace
