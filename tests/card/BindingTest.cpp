// The real binding, loading fake card libraries through the real lookup. This
// program sits beside a recording libk8055d.so; the probe program sits alone and
// runs in a working folder whose libk8055d.so aborts the process when loaded.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "card/CardLibraryLookup.h"
#include "card/K8055dLibrary.h"

// POSIX leaves this declaration to the program. RunProbe walks it to hand the child this process's
// environment with one variable replaced.
extern char** environ;

namespace card {
namespace {

namespace fs = std::filesystem;

// The build supplies these paths. The tests depend on how the folders are laid out, so the ones
// that matter most are asserted before use.
const fs::path kBesideLibrary = CARD_BESIDE_LIBRARY;
const fs::path kProbe = CARD_PROBE;
const fs::path kProbeWorkdir = CARD_PROBE_WORKDIR;
const std::string kLackingFolderPrefix = CARD_LACKING_FOLDER_PREFIX;  // + the name of the missing function
const std::string kUnloadableFolder = CARD_UNLOADABLE_FOLDER;

// The recording fake's transcript, or nullopt while the fake is not loaded.
std::optional<std::string> LoadedFakeTranscript() {
    // RTLD_NOLOAD yields a handle only when the library is already in the process, so asking never
    // loads it. That lets the tests tell "not loaded yet" from "loaded, no calls".
    void* library = dlopen(kBesideLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return std::nullopt;
    const auto transcript = reinterpret_cast<const char* (*)()>(dlsym(library, "FakeCardCalls"));
    // The text is copied into a string while the handle is still held, because the returned
    // pointer may lead into the library's own memory.
    std::string calls = transcript ? transcript() : "(no FakeCardCalls)";
    // A successful dlopen counts as one more reference, even with RTLD_NOLOAD. Without this close
    // the fake would stay loaded after its K8055dLibrary is gone, and the next "still loaded from
    // before" check would fail.
    dlclose(library);
    return calls;
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    // Only the pointer to the name is kept, so the name must outlive this object; a string literal
    // does.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        // A variable that was unset is removed again rather than left empty; the optional keeps
        // those two cases apart.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    // A copy would restore the variable a second time, perhaps in the middle of another scope.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The library is found beside the program, and only once a call needs it.
TEST(K8055dLibrary, LoadsTheLibraryBesideTheProgramAtFirstUse) {
    ASSERT_EQ(kBesideLibrary.parent_path(), ProgramDirectory()) << "the recording fake must sit beside this program";
    const struct {
        const char* name;
        // The lambdas in the rows capture nothing, so they convert to plain function pointers.
        void (*firstCall)(K8055dLibrary&);
        const char* expectedTranscript;
    } rows[] = {
        {"OpenDevice first", [](K8055dLibrary& card) { card.OpenDevice(2); }, "open 2\n"},
        {"WriteAllDigital first, dropped with no card open", [](K8055dLibrary& card) { card.WriteAllDigital(31); },
         "dropped word 31\n"},
        {"OutputAnalogChannel first, dropped with no card open",
         [](K8055dLibrary& card) { card.OutputAnalogChannel(2, 255); }, "dropped analog 2 255\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The card of the row before was destroyed at the end of its pass and must have released
        // the fake. Otherwise this row's transcript could begin with older calls.
        ASSERT_EQ(LoadedFakeTranscript(), std::nullopt) << "still loaded from before";
        K8055dLibrary card;
        EXPECT_EQ(LoadedFakeTranscript(), std::nullopt) << "loaded at construction";
        row.firstCall(card);
        EXPECT_EQ(LoadedFakeTranscript(), row.expectedTranscript);
    }
}

// The answers are the library's own, not the stand-in's, and every argument arrives.
TEST(K8055dLibrary, PassesCallsAndAnswersThrough) {
    ASSERT_EQ(LoadedFakeTranscript(), std::nullopt) << "still loaded from before";
    K8055dLibrary card;
    EXPECT_EQ(card.OpenDevice(-7), -7);
    EXPECT_EQ(card.OpenDevice(3), 3);
    // 279 needs more than 8 bits. A binding that masked the word would leave "word 23" in the
    // transcript.
    card.WriteAllDigital(279);
    card.OutputAnalogChannel(1, 0);
    EXPECT_EQ(LoadedFakeTranscript(), "open -7\nopen 3\nword 279\nanalog 1 0\n");
}

// What the library says about itself: nothing loaded before the first call, then the file it loaded.
TEST(K8055dLibrary, NamesTheFileItLoaded) {
    K8055dLibrary card;
    EXPECT_FALSE(card.LookedUp());
    EXPECT_EQ(card.LoadedPath(), "");
    EXPECT_EQ(DescribeLibrary(card), "libk8055d.so is looked up at the first card call");
    // A write is enough to trigger the lookup; no OpenDevice has to come first.
    card.WriteAllDigital(0);
    EXPECT_TRUE(card.LookedUp());
    EXPECT_EQ(fs::path(card.LoadedPath()), kBesideLibrary);
    EXPECT_EQ(fs::path(DescribeLibrary(card)), kBesideLibrary);
}

// The program's folder comes before LD_LIBRARY_PATH: a broken library there is not reached.
TEST(K8055dLibrary, PrefersTheProgramFolderToLdLibraryPath) {
    // This must be in place before the first card call, since that call does the lookup.
    const ScopedEnvironment path("LD_LIBRARY_PATH", kLackingFolderPrefix + "OpenDevice");
    K8055dLibrary card;
    EXPECT_EQ(card.OpenDevice(1), 1);
}

// What one run left behind. If the probe could not be started, ending holds the reason and both
// texts are empty, so the comparison fails with a readable message.
struct ProbeRun {
    std::string ending;  // "exit <code>" or "signal <number>"
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string.
std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Under qemu-user (the tests of a cross build), the emulator itself reports a
// program's fatal signal on standard error; that line is not the probe's.
std::string WithoutEmulatorNote(std::string err) {
    const std::string note = "qemu: uncaught target signal ";
    const std::size_t at = err.find(note);
    // The note counts only at the start of a line, and it goes together with its newline:
    // "a\nqemu: uncaught target signal 6\nb" becomes "a\nb".
    if (at != std::string::npos && (at == 0 || err[at - 1] == '\n')) err.erase(at, err.find('\n', at) + 1 - at);
    return err;
}

// Runs the probe in kProbeWorkdir with the given LD_LIBRARY_PATH and the rest of this environment.
ProbeRun RunProbe(const std::string& ldLibraryPath) {
    // The path is absolute because the child opens these files after changing its folder. The
    // process id keeps test programs running at the same time out of each other's output.
    const fs::path outputs = fs::absolute(::testing::TempDir()) / ("card_probe_" + std::to_string(getpid()));
    fs::create_directories(outputs);
    const fs::path outFile = outputs / "out";
    const fs::path errFile = outputs / "err";

    // The inherited LD_LIBRARY_PATH is left out and the given one appended, so the child sees
    // exactly one entry of that name.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!std::string_view(*entry).starts_with("LD_LIBRARY_PATH=")) environment.emplace_back(*entry);
    environment.push_back("LD_LIBRARY_PATH=" + ldLibraryPath);
    std::vector<char*> envp;
    // The pointers are taken only once the vector is complete, because growing it may move the
    // strings and leave earlier pointers dangling.
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = kProbe;
    char* argv[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so the child is already in kProbeWorkdir when
    // it opens its outputs and starts the probe.
    posix_spawn_file_actions_addchdir_np(&actions, kProbeWorkdir.c_str());
    // Output goes to files rather than pipes, so the probe cannot block on a full pipe while this
    // process sits in waitpid.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error code instead of setting errno. No child is left to wait for in
    // this case.
    if (error != 0) return {std::string("not started: ") + std::strerror(error), "", ""};
    int status = 0;
    waitpid(pid, &status, 0);
    // Without WUNTRACED, waitpid reports only an exit or a fatal signal, so these two branches
    // cover every ending. The files are read after the wait, when the probe has finished writing.
    ProbeRun run{WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                   : "signal " + std::to_string(WTERMSIG(status)),
                 ReadWhole(outFile), WithoutEmulatorNote(ReadWhole(errFile))};
    fs::remove_all(outputs);
    return run;
}

// Where the lookup goes and what the stand-in says, seen from a separate program.
TEST(K8055dLibrary, NeverLoadsFromTheWorkingFolderAndFallsBackToTheStandIn) {
    // Without these two files the rows for relative entries would pass without proving anything:
    // "." would reach the first and "lib" the second.
    ASSERT_TRUE(fs::exists(kProbeWorkdir / kCardLibraryName)) << "the trap in the working folder is missing";
    ASSERT_TRUE(fs::exists(kProbeWorkdir / "lib" / kCardLibraryName)) << "the trap below the working folder is missing";
    // A library beside the probe would be taken before any LD_LIBRARY_PATH entry, and the rows
    // could not steer the lookup.
    ASSERT_FALSE(fs::exists(kProbe.parent_path() / kCardLibraryName)) << "the probe must sit alone";
    for (const auto& installed : CardLibraryCandidates("", ""))
        if (fs::exists(installed)) GTEST_SKIP() << installed << " is installed, so the probe would always find a card";

    const std::string note = "Card library unusable, card outputs are off: ";
    const std::string besideFolder = kBesideLibrary.parent_path();
    const struct {
        const char* name;
        std::string ldLibraryPath;
        ProbeRun expected;
    } rows[] = {
        {"empty and relative entries never reach the working folder", ":lib:.:",
         {"exit 0", "-1 -1\n", note + "libk8055d.so not found beside the program or in the system library paths\n"}},
        {"an absolute entry is searched", besideFolder, {"exit 0", "2 2\n", ""}},
        {"a relative entry before an absolute one is skipped", "lib:" + besideFolder, {"exit 0", "2 2\n", ""}},
        {"a file that will not load is passed over", kUnloadableFolder + ":" + besideFolder, {"exit 0", "2 2\n", ""}},
        {"a file that will not load is named when nothing else loads", kUnloadableFolder,
         {"exit 0", "-1 -1\n", note + kUnloadableFolder + "/libk8055d.so: invalid ELF header\n"}},
        {"a library lacking OpenDevice is replaced", kLackingFolderPrefix + "OpenDevice",
         {"exit 0", "-1 -1\n",
          note + kLackingFolderPrefix + "OpenDevice/libk8055d.so: undefined symbol: OpenDevice\n"}},
        {"a library lacking WriteAllDigital is replaced", kLackingFolderPrefix + "WriteAllDigital",
         {"exit 0", "-1 -1\n",
          note + kLackingFolderPrefix + "WriteAllDigital/libk8055d.so: undefined symbol: WriteAllDigital\n"}},
        {"a library lacking OutputAnalogChannel is replaced", kLackingFolderPrefix + "OutputAnalogChannel",
         {"exit 0", "-1 -1\n",
          note + kLackingFolderPrefix + "OutputAnalogChannel/libk8055d.so: undefined symbol: OutputAnalogChannel\n"}},
        {"a library lacking a function is passed over for the next",
         kLackingFolderPrefix + "WriteAllDigital:" + besideFolder, {"exit 0", "2 2\n", ""}},
        {"the complaint names the last library passed over",
         kLackingFolderPrefix + "OpenDevice:" + kLackingFolderPrefix + "OutputAnalogChannel",
         {"exit 0", "-1 -1\n",
          note + kLackingFolderPrefix + "OutputAnalogChannel/libk8055d.so: undefined symbol: OutputAnalogChannel\n"}},
        {"control: the trap, named by an absolute entry, does abort", kProbeWorkdir.string(),
         {"signal " + std::to_string(SIGABRT), "", "libk8055d.so was loaded from the working folder\n"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ProbeRun run = RunProbe(row.ldLibraryPath);
        // The ending is compared as text, so an unexpected signal shows up by number instead of as
        // a bare mismatch.
        EXPECT_EQ(run.ending, row.expected.ending);
        EXPECT_EQ(run.out, row.expected.out);
        EXPECT_EQ(run.err, row.expected.err);
    }
}

}  // namespace
}  // namespace card
