// The command line read into its plain struct, and the start folder entered
// from it, with and without --choose-folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "QtPrinters.h"
#include "player/CommandLine.h"
#include "player/StartFolder.h"
#include "support/TempFolder.h"

namespace {

using player::CommandLine;
using Outcome = player::CommandLine::Outcome;

// Checks how a list of arguments becomes a CommandLine, and how EnterStartFolder turns that struct
// into a working folder, an exit code or a question to the user. The tests run tables of rows
// through player::ParseCommandLine, NamesPlatform and EnterStartFolder and compare the fields one
// by one. Relative paths make the results depend on the working folder, which the whole process
// shares, so the tests set it before the call under test.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Folder, file, missing folder, options: what each command line asks for.
TEST(CommandLine, ReadsFolderFileAndOptions) {
    testsupport::TempFolder folder;
    // Both files exist, so the other.xml row can only be refused for its name and not for being
    // missing.
    folder.Write("shows/playlist.xml", "<playlist/>");
    folder.Write("shows/other.xml", "<playlist/>");
    const QString shows = Q(folder.File("shows"));
    // Rows such as 'shows' and 'nowhere' are relative and are looked up from the working folder,
    // so this has to come before any parsing.
    folder.Enter();
    // The --version row expects this number in its text, so it is set before the rows run.
    QCoreApplication::setApplicationVersion("9.8.7");
    // Messages begin with the application's name, not with the 'Project1' passed as first
    // argument, so the expected texts are built from it.
    const QString name = QCoreApplication::applicationName();
    const struct {
        const char* name;
        QStringList arguments;
        Outcome outcome;
        // Empty both when no folder was named and when the one named was refused: 'nowhere' gives
        // Refuse and leaves no path behind.
        std::optional<QString> folder;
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
        {"the options", {"--matrix", "--play", "--choose-folder"}, Outcome::Start, std::nullopt, true, true, true, ""},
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
        // The first element takes the place of the program's name, so the rows hold only what
        // follows it.
        const CommandLine line = player::ParseCommandLine(QStringList{"Project1"} + row.arguments);
        EXPECT_EQ(line.outcome, row.outcome);
        EXPECT_EQ(line.folder, row.folder);
        EXPECT_EQ(line.matrix, row.matrix);
        // The --help row passes --play and still expects false here: its options do not come
        // through with that outcome.
        EXPECT_EQ(line.play, row.play);
        EXPECT_EQ(line.chooseFolder, row.chooseFolder);
        // Help is checked by parts only. The other outcomes compare the whole text, which for
        // Start means it must be empty.
        if (row.outcome == Outcome::ShowHelp) {
            EXPECT_TRUE(line.text.contains(row.text)) << line.text.toStdString();
            for (const char* option : {"--matrix", "--play", "--choose-folder", "--help", "--version"})
                EXPECT_TRUE(line.text.contains(option)) << option;
        } else {
            EXPECT_EQ(line.text, row.text);
        }
    }
}

// --card N: the address the jumper boxes start at, and what is refused.
TEST(CommandLine, ReadsTheCardAddress) {
    const QString name = QCoreApplication::applicationName();
    // The value must be spelled exactly as one of the four digits: '01' is refused although it
    // reads as the number 1.
    const struct {
        QStringList arguments;
        // 0 is a valid address, so a missing --card has to show as nullopt and not as 0.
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
        const CommandLine line = player::ParseCommandLine(QStringList{"Project1"} + row.arguments);
        // The outcome follows from the refusal text: '--card=3' has none and must give Start,
        // while '--card 7' has one and must give Refuse.
        EXPECT_EQ(line.outcome, row.refusal.isEmpty() ? Outcome::Start : Outcome::Refuse);
        EXPECT_EQ(line.card, row.card);
        EXPECT_EQ(line.text, row.refusal);
    }
}

// A platform named on the raw command line (Qt's options still in it) is kept
// when no display is there.
TEST(CommandLine, TellsWhenAPlatformIsNamed) {
    // One dash or two, with the value after a space or an equals sign, all count. What follows a
    // bare '--' does not, nor does -platformtheme, which merely begins the same way.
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
        EXPECT_EQ(player::NamesPlatform(QStringList{"Project1"} + row.arguments), row.names);
    }
}

// A folder the program may not read or enter is refused before any window.
TEST(CommandLine, RefusesAFolderItCannotRead) {
    // Permission bits do not hold root back, so mode 0 would leave the folder readable and no
    // refusal would come.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    testsupport::TempFolder folder;
    folder.Write("locked/playlist.xml", "<playlist/>");
    const QString locked = Q(folder.File("locked"));
    ASSERT_EQ(::chmod(folder.File("locked").c_str(), 0), 0);
    // The result is kept and checked only after the mode is restored, so no failing check can
    // leave the folder locked, with its contents impossible to delete.
    const CommandLine line = player::ParseCommandLine({"Project1", locked});
    ::chmod(folder.File("locked").c_str(), 0700);
    EXPECT_EQ(line.outcome, Outcome::Refuse);
    EXPECT_EQ(line.text, QCoreApplication::applicationName() + ": folder '" + locked + "' is not readable");
}

// Where the program starts, and when it asks for a folder instead.
TEST(StartFolder, EntersTheFolderOrAsksWhenThePlaylistIsMissing) {
    testsupport::TempFolder folder;
    folder.Write("with/playlist.xml", "<playlist/>");
    // This folder is not empty, it just lacks playlist.xml, which is what decides whether the
    // question is asked.
    folder.Write("without/movie.xml", "<blm/>");
    const QString with = Q(folder.File("with")), without = Q(folder.File("without"));
    const QString gone = Q(folder.File("gone"));
    const struct {
        const char* name;
        std::optional<QString> folder;  // from the command line; nullopt: start in `without`
        bool chooseFolder;
        // nullopt is a cancelled question. Rows that expect no question still carry an answer, one
        // that differs from the expected working folder, so a question asked by mistake would
        // show.
        std::optional<QString> chosen;  // the user's answer
        std::optional<QString> askedAt;
        // nullopt lets the program go on; 0 follows a cancelled question and 2 a chosen folder
        // that cannot be entered.
        std::optional<int> exitCode;
        QString workingFolder;
    } rows[] = {
        {"no option, no folder: stays put even without a playlist", std::nullopt, false, with, std::nullopt,
         std::nullopt, without},
        {"no option: enters the folder given even without a playlist", without, false, with, std::nullopt,
         std::nullopt, without},
        {"the folder given holds a playlist: no question", with, true, without, std::nullopt, std::nullopt, with},
        {"no playlist in the working folder: asks there, enters the choice", std::nullopt, true, with, without,
         std::nullopt, with},
        {"no playlist in the folder given: asks there", without, true, with, without, std::nullopt, with},
        {"a cancelled question ends the program with 0", without, true, std::nullopt, without, 0, without},
        {"a chosen folder without a playlist is used all the same", std::nullopt, true, without, without,
         std::nullopt, without},
        {"a chosen folder that is gone is refused", std::nullopt, true, gone, without, 2, without},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An earlier row may have moved the process: the third ends in `with`, and the fourth,
        // which names no folder, needs to begin in `without`.
        ASSERT_TRUE(QDir::setCurrent(without));
        // Filled by hand, so these rows do not depend on the parser.
        CommandLine line;
        line.folder = row.folder;
        line.chooseFolder = row.chooseFolder;
        std::optional<QString> askedAt;
        // Plays the user's part: it notes the folder the question starts at and gives the row's
        // answer. If it is not called, askedAt stays empty.
        const auto exitCode = player::EnterStartFolder(line, [&](const QString& start) {
            askedAt = start;
            return row.chosen;
        });
        EXPECT_EQ(exitCode, row.exitCode);
        EXPECT_EQ(askedAt, row.askedAt);
        EXPECT_EQ(QDir::currentPath(), row.workingFolder);
    }
    // Leaves the test's own folder before `folder` goes out of scope, so that later tests do not
    // begin inside it.
    QDir::setCurrent(QDir::tempPath());
}

}  // namespace
