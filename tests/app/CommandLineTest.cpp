// The command line read into its plain struct, and the start folder entered
// from it, with and without --choose-folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

#include "QtPrinters.h"
#include "app/CommandLine.h"
#include "app/StartFolder.h"
#include "support/TempFolder.h"

namespace {

using app::CommandLine;
using Outcome = app::CommandLine::Outcome;

// TempFolder hands out std::string paths, while the parser's arguments and the expected texts are
// QString; the bytes are read as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Folder, file, missing folder, options: what each command line asks for.
TEST(CommandLine, ReadsFolderFileAndOptions) {
    testsupport::TempFolder folder;
    folder.Write("shows/playlist.xml", "<playlist/>");
    folder.Write("shows/other.xml", "<playlist/>");
    const QString shows = Q(folder.File("shows"));
    // The rows name "shows" and "nowhere" relative to the working folder, so the folder must be
    // entered before anything is parsed. That makes "shows" come back as the absolute path held in
    // `shows`.
    folder.Enter();
    // Fixes the version for the --version row, which expects the name followed by " 9.8.7" and a
    // line break, whatever version the build carries.
    QCoreApplication::setApplicationVersion("9.8.7");
    // The expected messages begin with this name and not with the first argument, so it is read
    // from Qt instead of being written into the rows.
    const QString name = QCoreApplication::applicationName();
    const struct {
        const char* name;
        QStringList arguments;
        Outcome outcome;
        std::optional<QString> folder;
        // A refused line is expected to report none of its options: "--play --choose-folder shows"
        // has play, chooseFolder and folder all at their defaults, although each was given.
        bool matrix, play, chooseFolder;
        QString text;  // exactly, or, for help, a part of it
    } rows[] = {
        {"nothing: the working folder as it is", {}, Outcome::Start, std::nullopt, false, false, false, ""},
        {"a folder", {shows}, Outcome::Start, shows, false, false, false, ""},
        {"a folder with a trailing slash", {shows + "/"}, Outcome::Start, shows, false, false, false, ""},
        {"a relative folder becomes absolute", {"shows"}, Outcome::Start, shows, false, false, false, ""},
        {"the playlist file: its folder", {shows + "/playlist.xml"}, Outcome::Start, shows, false, false, false, ""},
        {"another file is refused: the player reads playlist.xml", {"shows/other.xml"}, Outcome::Refuse,
         std::nullopt, false, false, false,
         name + ": 'shows/other.xml' is not playlist.xml: the player reads playlist.xml in that folder"},
        {"a missing folder is refused", {"nowhere"}, Outcome::Refuse, std::nullopt, false, false, false,
         name + ": 'nowhere' does not exist"},
        {"a missing file in a folder that exists is refused", {shows + "/gone.xml"}, Outcome::Refuse, std::nullopt,
         false, false, false, name + ": '" + shows + "/gone.xml' does not exist"},
        {"the options", {"--matrix", "--play"}, Outcome::Start, std::nullopt, true, true, false, ""},
        {"--choose-folder", {"--matrix", "--choose-folder"}, Outcome::Start, std::nullopt, true, false, true, ""},
        {"--play with --choose-folder is refused: nobody is there to choose", {"--play", "--choose-folder", "shows"},
         Outcome::Refuse, std::nullopt, false, false, false,
         name + ": --play and --choose-folder do not go together: unattended, nobody is there to choose a folder"},
        {"options after the folder", {"shows", "--play"}, Outcome::Start, shows, false, true, false, ""},
        {"an unknown option is refused", {"--loud"}, Outcome::Refuse, std::nullopt, false, false, false,
         name + ": Unknown option 'loud'."},
        {"two folders are refused", {"shows", "shows"}, Outcome::Refuse, std::nullopt, false, false, false,
         name + ": one FOLDER or PLAYLIST-FILE at most, not 2"},
        {"--version", {"--version"}, Outcome::ShowVersion, std::nullopt, false, false, false, name + " 9.8.7\n"},
        {"--help wins over the rest", {"nowhere", "--help", "--play"}, Outcome::ShowHelp, std::nullopt, false, false,
         false, "[FOLDER | PLAYLIST-FILE]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The first element stands for the program name, as in argv, and is not counted as a
        // folder: with "shows" behind it the line names one folder, not two.
        const CommandLine line = app::ParseCommandLine(QStringList{"Project1"} + row.arguments);
        EXPECT_EQ(line.outcome, row.outcome);
        EXPECT_EQ(line.folder, row.folder);
        EXPECT_EQ(line.matrix, row.matrix);
        EXPECT_EQ(line.play, row.play);
        EXPECT_EQ(line.chooseFolder, row.chooseFolder);
        // The help text is compared in part, because its full wording and layout may change; what
        // must stay is the FOLDER | PLAYLIST-FILE usage and a mention of the five options listed
        // here.
        if (row.outcome == Outcome::ShowHelp) {
            EXPECT_TRUE(line.text.contains(row.text)) << line.text.toStdString();
            for (const char* option : {"--matrix", "--play", "--choose-folder", "--help", "--version"})
                EXPECT_TRUE(line.text.contains(option)) << option;
        } else {
            // For the rows that start, this also proves that the parser had nothing to say, since
            // their expected text is empty.
            EXPECT_EQ(line.text, row.text);
        }
    }
}

// --card N: the address the jumper boxes start at, and what is refused.
TEST(CommandLine, ReadsTheCardAddress) {
    const QString name = QCoreApplication::applicationName();
    const struct {
        QStringList arguments;
        // nullopt stands both for a line without --card and for a refused one. The value is
        // matched by its spelling and not just its number, so "01" is refused while "0" to "3"
        // pass; "-1" is taken as the value of --card, not as another option.
        std::optional<int> card;
        QString refusal;
    } rows[] = {
        {{}, std::nullopt, ""},
        {{"--card", "0"}, 0, ""},
        {{"--card=3"}, 3, ""},
        {{"--play", "--card", "2"}, 2, ""},
        {{"--card", "7"}, std::nullopt, name + ": --card takes 0, 1, 2 or 3, not '7'"},
        {{"--card", "-1"}, std::nullopt, name + ": --card takes 0, 1, 2 or 3, not '-1'"},
        {{"--card", "01"}, std::nullopt, name + ": --card takes 0, 1, 2 or 3, not '01'"},
        {{"--card", "x"}, std::nullopt, name + ": --card takes 0, 1, 2 or 3, not 'x'"},
        {{"--card"}, std::nullopt, name + ": Missing value after '--card'."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const CommandLine line = app::ParseCommandLine(QStringList{"Project1"} + row.arguments);
        // A row states its outcome through its refusal text alone: an empty text means the line
        // must start, any other text means it must be refused with exactly that text.
        EXPECT_EQ(line.outcome, row.refusal.isEmpty() ? Outcome::Start : Outcome::Refuse);
        EXPECT_EQ(line.card, row.card);
        EXPECT_EQ(line.text, row.refusal);
    }
}

// --web [ADDRESS:]PORT, or LED_MATRIX_WEB: where the page is served; off by default.
TEST(CommandLine, ReadsTheWebAddress) {
    const QString name = QCoreApplication::applicationName();
    // Without brackets the last colon cannot be told from those of the address: "::1:80" could be
    // port 80 on ::1 or an address as a whole. So it is refused, while "[::1]:80" gives address
    // ::1 and port 80.
    const QString ipv6 = name + ": '::1:80' is no [ADDRESS:]PORT: an IPv6 address is written [ADDRESS]:PORT";
    const struct {
        QStringList arguments;
        QByteArray environment;  // LED_MATRIX_WEB
        std::optional<std::string> address;
        // Compared only in rows that have an address; elsewhere the 0 is a filler.
        unsigned port;
        QString refusal;
    } rows[] = {
        {{}, "", std::nullopt, 0, ""},
        {{"--web", "8080"}, "", "127.0.0.1", 8080, ""},
        {{"--web=0.0.0.0:8080"}, "", "0.0.0.0", 8080, ""},
        {{"--web", "[::]:8080"}, "", "::", 8080, ""},
        {{"--web", "[::1]:80"}, "", "::1", 80, ""},
        {{"--web", "localhost:9000"}, "", "127.0.0.1", 9000, ""},
        {{}, "9090", "127.0.0.1", 9090, ""},
        {{"--web", "8080"}, "0.0.0.0:9090", "127.0.0.1", 8080, ""},
        {{"--web", "::1:80"}, "", std::nullopt, 0, ipv6},
        {{"--web", "65536"}, "", std::nullopt, 0, name + ": '65536' is no [ADDRESS:]PORT: the port must be a number from 0 to 65535"},
        {{"--web", "shop.example:80"}, "", std::nullopt, 0, name + ": 'shop.example:80' is no [ADDRESS:]PORT: 'shop.example' is no numeric IP address of this machine"},
        {{}, "x", std::nullopt, 0, name + ": 'x' is no [ADDRESS:]PORT: the port must be a number from 0 to 65535"},
        {{"--web", "8080", "--web-cert", "c.pem"}, "", std::nullopt, 0, name + ": HTTPS needs both --web-cert FILE and --web-key FILE"},
        {{"--web-key", "k.pem"}, "", std::nullopt, 0, name + ": --web-cert and --web-key go with --web [ADDRESS:]PORT"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString() + " LED_MATRIX_WEB=" + row.environment.toStdString());
        qputenv("LED_MATRIX_WEB", row.environment);
        const CommandLine line = app::ParseCommandLine(QStringList{"Project1"} + row.arguments);
        // Removed right after parsing, so that a later test in this process does not pick up the
        // address of this row.
        qunsetenv("LED_MATRIX_WEB");
        EXPECT_EQ(line.outcome, row.refusal.isEmpty() ? Outcome::Start : Outcome::Refuse);
        EXPECT_EQ(line.text, row.refusal);
        EXPECT_EQ(line.web.has_value(), row.address.has_value());
        // Both sides are tested before they are dereferenced: a mismatch was already reported by
        // the line above, and reading an empty optional would be undefined behaviour.
        if (line.web && row.address) {
            EXPECT_EQ(line.web->address, *row.address);
            EXPECT_EQ(line.web->port, row.port);
        }
    }
}

// A platform named on the raw command line (Qt's options still in it) is kept
// when no display is there.
TEST(CommandLine, TellsWhenAPlatformIsNamed) {
    // The option counts with one dash or two and with its value joined by "=" or following. Behind
    // "--" the same word is a plain argument, and -platformtheme is another option, so comparing
    // just the beginning of the word would be wrong.
    const struct {
        QStringList arguments;
        bool names;
    } rows[] = {
        {{}, false},
        {{"-platform", "offscreen"}, true},
        {{"--play", "-platform=xcb", "shows"}, true},
        {{"--platform", "offscreen"}, true},
        {{"--play", "--matrix", "shows"}, false},
        {{"--", "-platform", "offscreen"}, false},
        {{"-platformtheme", "gtk3"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        EXPECT_EQ(app::NamesPlatform(QStringList{"Project1"} + row.arguments), row.names);
    }
}

// The command line read by an unprivileged user, for a test run as root, who
// reads every folder: a child process gives up root for nobody and nogroup,
// reads it, and sends the outcome and the text back; nullopt when that failed.
std::optional<CommandLine> ParsedAsNobody(const QStringList& arguments, uid_t user, gid_t group) {
    // Made before the fork so that both processes hold it: the child writes its reply to end 1,
    // the parent reads it from end 0.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    // The child leaves through _exit on each path. It must not return into the test, where it
    // would run the remaining tests a second time, and _exit skips the destructors and buffered
    // output it inherited from the parent.
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The order matters: groups go first, because a process that has given up root may no
        // longer change them. Setting the real, effective and saved ids together leaves no way
        // back to root, and exit code 3 reports that a step failed.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
            ::setresuid(user, user, user) != 0 || ::geteuid() == 0)
            ::_exit(3);
        const CommandLine line = app::ParseCommandLine(arguments);
        // The reply is one byte for the outcome, then the text as UTF-8, so it is at least one
        // byte long even when there is no text. A short or failed write ends the child with code
        // 4.
        const QByteArray reply = QByteArray(1, static_cast<char>(line.outcome)) + line.text.toUtf8();
        ::_exit(::write(pipeEnds[1], reply.data(), reply.size()) == reply.size() ? 0 : 4);
    }
    ::close(pipeEnds[1]);
    QByteArray reply;
    char buffer[4096];
    // Reads until the end of the pipe, which comes once no process holds the write end; that is
    // why the parent closed its own copy first. Reading before waitpid also keeps a long reply
    // from blocking the child on a full pipe while the parent waits for it.
    for (ssize_t got; child > 0 && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) reply.append(buffer, got);
    ::close(pipeEnds[0]);
    int status = 0;
    // The fork is checked first because waitpid with -1 would wait for any child. The test for an
    // empty reply protects the front() call below, which needs a byte to read.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        reply.isEmpty()) {
        ADD_FAILURE() << "the child as nobody failed (fork " << child << ", wait status " << status << ")";
        return std::nullopt;
    }
    // Just the outcome and the text cross the pipe; the other fields keep their defaults, so a
    // caller must not draw conclusions from them.
    CommandLine line;
    line.outcome = static_cast<Outcome>(reply.front());
    line.text = QString::fromUtf8(reply.mid(1));
    return line;
}

// A folder the program may not read or enter is refused before any window.
// Its owner lacks the rights, as when a user locks a folder of their own; as
// root, that owner is nobody, who reads the command line in a child.
TEST(CommandLine, RefusesAFolderItCannotRead) {
    testsupport::TempFolder folder;
    folder.Write("locked/playlist.xml", "<playlist/>");
    const QString locked = Q(folder.File("locked"));
    const QStringList arguments{"Project1", locked};
    std::optional<CommandLine> line;
    // Permission bits do not stop root from reading a folder, so a parse in this process would
    // succeed where it has to be refused.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        const group* nogroup = ::getgrnam("nogroup");
        ASSERT_TRUE(nobody && nogroup) << "no user nobody or no group nogroup";
        // The folder above is handed over as well, so that nobody can reach "locked" and the
        // refusal comes from that folder's own rights.
        for (const std::string& name :
             {folder.Path().string(), folder.File("locked"), folder.File("locked/playlist.xml")})
            ASSERT_EQ(::chown(name.c_str(), nobody->pw_uid, nogroup->gr_gid), 0) << name;
        // Mode 0 takes the rights from the owner too, which is the case under test.
        ASSERT_EQ(::chmod(folder.File("locked").c_str(), 0), 0);
        line = ParsedAsNobody(arguments, nobody->pw_uid, nogroup->gr_gid);
    } else {
        ASSERT_EQ(::chmod(folder.File("locked").c_str(), 0), 0);
        line = app::ParseCommandLine(arguments);
    }
    ::chmod(folder.File("locked").c_str(), 0700);
    // Checked after the folder has its rights back, so stopping here does not leave it locked.
    ASSERT_TRUE(line);
    EXPECT_EQ(line->outcome, Outcome::Refuse);
    EXPECT_EQ(line->text, QCoreApplication::applicationName() + ": folder '" + locked + "' is not readable");
}

// Where the program starts, and when it asks for a folder instead: where the
// question opens, what it says, and what each answer leads to.
TEST(StartFolder, EntersTheFolderOrAsksWhenThePlaylistIsMissing) {
    testsupport::TempFolder folder;
    folder.Write("with/playlist.xml", "<playlist/>");
    folder.Write("without/movie.xml", "<blm/>");
    folder.Write("demo/playlist.xml", "<playlist/>");
    const QString with = Q(folder.File("with")), without = Q(folder.File("without"));
    const QString gone = Q(folder.File("gone")), demo = Q(folder.File("demo"));
    // %1 is the folder that lacks the playlist, which need not be where the question opens: with a
    // demo copy on offer it opens in `demo` but still names `without`.
    const QString noPlaylist = "No playlist.xml in %1: choose the folder that holds the playlist";
    using Answers = std::vector<std::optional<QString>>;
    using Asked = std::vector<std::pair<QString, QString>>;  // where the question opened, what it said
    const struct {
        const char* name;
        std::optional<QString> folder;  // from the command line; nullopt: start in `without`
        bool chooseFolder;
        std::optional<QString> demo;  // the user's copy of the demo, offered first
        Answers answers;              // the user's answers, one per question
        Asked asked;
        // nullopt means the program goes on and starts; 0 is a cancelled question, and 2 a chosen
        // folder that cannot be entered.
        std::optional<int> exitCode;
        QString workingFolder;
    } rows[] = {
        {"no option, no folder: stays put even without a playlist", std::nullopt, false, demo, {with}, {}, std::nullopt,
         without},
        {"no option: enters the folder given even without a playlist", without, false, demo, {with}, {},
         std::nullopt, without},
        {"the folder given holds a playlist: no question", with, true, demo, {without}, {}, std::nullopt, with},
        {"no playlist in the working folder: asks there, enters the choice", std::nullopt, true, std::nullopt, {with},
         {{without, noPlaylist.arg(without)}}, std::nullopt, with},
        {"no playlist in the working folder: asks in the demo copy", std::nullopt, true, demo, {demo},
         {{demo, noPlaylist.arg(without)}}, std::nullopt, demo},
        {"no playlist in the folder given: asks there, not in the demo", without, true, demo, {with},
         {{without, noPlaylist.arg(without)}}, std::nullopt, with},
        {"a cancelled question ends the program with 0", without, true, std::nullopt, {std::nullopt},
         {{without, noPlaylist.arg(without)}}, 0, without},
        {"a chosen folder without a playlist: says so and asks again there", std::nullopt, true, demo,
         {without, with},
         {{demo, noPlaylist.arg(without)}, {without, noPlaylist.arg(without)}}, std::nullopt, with},
        {"asked again, a cancel still ends with 0", std::nullopt, true, std::nullopt, {Q(folder.Path().string()), std::nullopt},
         {{without, noPlaylist.arg(without)}, {Q(folder.Path().string()), noPlaylist.arg(Q(folder.Path().string()))}}, 0, without},
        {"a chosen folder that is gone is refused", std::nullopt, true, std::nullopt, {gone},
         {{without, noPlaylist.arg(without)}}, 2, without},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An earlier row may have moved the working folder, so each row begins again in `without`,
        // the folder that the rows without a folder of their own expect.
        ASSERT_TRUE(QDir::setCurrent(without));
        CommandLine line;
        line.folder = row.folder;
        line.chooseFolder = row.chooseFolder;
        Asked asked;
        const auto exitCode = app::EnterStartFolder(
            line,
            [&](const QString& start, const QString& why) -> std::optional<QString> {
                // Recorded before answering, so the size is the number of this question: at the
                // first it is 1 and answers[0] is given, at the second answers[1].
                asked.emplace_back(start, why);
                if (asked.size() > row.answers.size()) return std::nullopt;  // asked once too often
                return row.answers[asked.size() - 1];
            },
            [&] { return row.demo; });
        EXPECT_EQ(exitCode, row.exitCode);
        // Rows that expect no question still carry an answer leading elsewhere, so a needless
        // question shows here and usually in the working folder as well.
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(QDir::currentPath(), row.workingFolder);
    }
    // Moves the process out of the TempFolder, whose lifetime ends with this test, so that later
    // tests do not start in a folder that may be gone.
    QDir::setCurrent(QDir::tempPath());
}

// The user's copy of the demo: made once from the installed demo, writable,
// and never overwritten.
TEST(StartFolder, CopiesTheDemoOnceIntoAWritableFolder) {
    testsupport::TempFolder folder;
    folder.Write("installed/playlist.xml", "<playlist>demo</playlist>");
    folder.Write("installed/wave.xml", "<blm/>");
    folder.Write("empty/readme", "");
    folder.Write("mine/playlist.xml", "<playlist>mine</playlist>");
    const QString installed = Q(folder.File("installed"));
    // Makes the installed files read-only, as a package's files are for a user. A copy that merely
    // kept these rights would fail the WriteOwner check below.
    for (const char* name : {"playlist.xml", "wave.xml"})
        ASSERT_EQ(::chmod(folder.File(std::string("installed/") + name).c_str(), 0444), 0);
    const struct {
        const char* name;
        // The parents "home" and "home2" do not exist beforehand, so making the copy includes
        // making the folders above it. In the last row the installed folder exists but has no
        // playlist.xml, which counts as no demo.
        QString installed, copy;
        std::optional<QString> result;
        std::string playlist;  // what the copy's playlist.xml then holds
    } rows[] = {
        {"no copy yet: made from the installed demo", installed, Q(folder.File("home/led-matrix-demo")),
         Q(folder.File("home/led-matrix-demo")), "<playlist>demo</playlist>"},
        {"a copy of the user's own stays as it is", installed, Q(folder.File("mine")), Q(folder.File("mine")),
         "<playlist>mine</playlist>"},
        {"no demo installed: nothing to offer", Q(folder.File("empty")), Q(folder.File("home2/demo")), std::nullopt,
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(app::DemoCopy(row.installed, row.copy), row.result);
        if (!row.result) {
            // When there is nothing to offer, no empty folder may stay behind, as it could later
            // pass for a copy.
            EXPECT_FALSE(QFileInfo::exists(row.copy));
            continue;
        }
        QFile playlist(QDir(*row.result).filePath("playlist.xml"));
        ASSERT_TRUE(playlist.open(QIODevice::ReadOnly));
        // The text tells the sources apart: "mine" must survive although the installed playlist
        // says "demo".
        EXPECT_EQ(playlist.readAll().toStdString(), row.playlist);
        // The owner may write every file (root may write anything, so the bit is what counts).
        for (const QString& name : QDir(*row.result).entryList(QDir::Files))
            EXPECT_TRUE(QFileInfo(QDir(*row.result).filePath(name)).permission(QFileDevice::WriteOwner))
                << name.toStdString();
        // No half-made copy may remain beside the finished one under this name.
        EXPECT_FALSE(QFileInfo::exists(row.copy + ".partial"));
    }
    // The copy has every file of the demo.
    EXPECT_EQ(QDir(Q(folder.File("home/led-matrix-demo"))).entryList(QDir::Files),
              QStringList({"playlist.xml", "wave.xml"}));
}

}  // namespace
