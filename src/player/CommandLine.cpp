/*
 * Sorts an argument list into one CommandLine outcome and leaves acting on it to the caller. Parse
 * errors are settled first, then help, then version; only after those is the positional argument
 * checked against the file system, so asking for help succeeds even beside a folder that does not
 * exist. FolderProblem supplies the reason a folder is unusable, and Refused puts the
 * application's name before it.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace player {
namespace {

CommandLine Refused(const QString& text) {
    CommandLine line;
    line.outcome = CommandLine::Outcome::Refuse;
    line.text = QCoreApplication::applicationName() + ": " + text;
    return line;
}

}  // namespace

std::optional<QString> FolderProblem(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists()) return QStringLiteral("folder '%1' does not exist").arg(folder);
    if (!info.isDir()) return QStringLiteral("'%1' is not a folder").arg(folder);
    // On Unix a folder needs read permission to be listed and execute permission for the files in
    // it to be opened, so both are asked for.
    if (!info.isReadable() || !info.isExecutable()) return QStringLiteral("folder '%1' is not readable").arg(folder);
    return std::nullopt;
}

// A folder that happens to be called playlist.xml does not count.
bool HoldsPlaylist(const QString& folder) { return QFileInfo(QDir(folder).filePath("playlist.xml")).isFile(); }

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays LED-matrix animations from playlist.xml in the working folder, or in FOLDER,\n"
        "or in the folder of PLAYLIST-FILE, to the card and in its window.");
    parser.addPositionalArgument("FOLDER|PLAYLIST-FILE", "Start in this folder, or in this file's folder.",
                                 "[FOLDER | PLAYLIST-FILE]");
    const QCommandLineOption matrix("matrix", "Open the \"Matrix\" window, which shows what the card receives (F2).");
    const QCommandLineOption play(
        "play",
        "Play unattended: press \"Play Playlist\" once the window is up and again one refresh interval after "
        "each of its runs ends. Reports go to standard error only.");
    const QCommandLineOption choose("choose-folder",
                                    "When the start folder holds no playlist.xml, ask for the folder to use.");
    parser.addOptions({matrix, play, choose});
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    // parse() only reports an unknown option or a bad value; process() would print the message and
    // end the program itself.
    if (!parser.parse(arguments)) return Refused(parser.errorText());
    if (parser.isSet(help)) {
        CommandLine line;
        line.outcome = CommandLine::Outcome::ShowHelp;
        line.text = parser.helpText();
        return line;
    }
    if (parser.isSet(version)) {
        CommandLine line;
        line.outcome = CommandLine::Outcome::ShowVersion;
        line.text = QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion() + "\n";
        return line;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return Refused(QStringLiteral("one FOLDER or PLAYLIST-FILE at most, not %1").arg(positional.size()));

    CommandLine line;
    line.matrix = parser.isSet(matrix);
    line.play = parser.isSet(play);
    line.chooseFolder = parser.isSet(choose);
    if (positional.isEmpty()) return line;
    const QFileInfo given(positional.front());
    if (!given.exists()) return Refused(QStringLiteral("'%1' does not exist").arg(positional.front()));
    // A file stands for the folder around it, whatever its own name: /a/b/list.txt gives /a/b.
    const QString folder = given.isDir() ? given.absoluteFilePath() : given.absolutePath();
    if (const auto problem = FolderProblem(folder)) return Refused(*problem);
    // Tidies the text only, so /a/./b/../c becomes /a/c; symbolic links are not resolved.
    line.folder = QDir::cleanPath(folder);
    return line;
}

}  // namespace player
