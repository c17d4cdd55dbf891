/*
 * Turns the arguments into one CommandLine value. The two Names functions scan the raw list before
 * QApplication exists, because the platform has to be settled by then; ParseCommandLine runs
 * later, on what Qt has left. It checks in a fixed order, help and version first and the path
 * last, and returns at the first refusal. Nothing is printed here: main writes the text and picks
 * the exit code.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace app {
namespace {

// The other fields keep their defaults, so a caller must look at outcome before using them.
CommandLine Refused(const QString& text) {
    CommandLine line;
    line.outcome = CommandLine::Outcome::Refuse;
    line.text = QCoreApplication::applicationName() + ": " + text;
    return line;
}

}  // namespace

// Existence is asked first, since isDir() is false for a missing path too. On a folder the execute
// permission is what allows entering it, so being readable is not enough.
std::optional<QString> FolderProblem(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists()) return QStringLiteral("folder '%1' does not exist").arg(folder);
    if (!info.isDir()) return QStringLiteral("'%1' is not a folder").arg(folder);
    if (!info.isReadable() || !info.isExecutable()) return QStringLiteral("folder '%1' is not readable").arg(folder);
    return std::nullopt;
}

// After "--" everything is a path, so "-- -platform" names no plugin. The value may follow "=" or
// stand in the next argument; either way only the name matters here.
bool NamesPlatform(const QStringList& arguments) {
    for (const QString& argument : arguments.mid(1)) {
        if (argument == "--") return false;
        if (argument == "-platform" || argument == "--platform" || argument.startsWith("-platform=") ||
            argument.startsWith("--platform="))
            return true;
    }
    return false;
}

bool NamesPlay(const QStringList& arguments) {
    for (const QString& argument : arguments.mid(1)) {
        if (argument == "--") return false;
        if (argument == "--play") return true;
    }
    return false;
}

// A folder that happens to be called playlist.xml does not count; a link to a file does.
bool HoldsPlaylist(const QString& folder) { return QFileInfo(QDir(folder).filePath("playlist.xml")).isFile(); }

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays LED-matrix animations from playlist.xml in the working folder, or in FOLDER,\n"
        "or in the folder of PLAYLIST-FILE, to the card and in its window.");
    parser.addPositionalArgument("folder", "The folder to start in, or a file in it; playlist.xml there is read.",
                                 "[FOLDER | PLAYLIST-FILE]");
    const QCommandLineOption matrix("matrix", "Open the \"Matrix\" window, which shows what the card receives (F2).");
    const QCommandLineOption play(
        "play",
        "Play unattended: connect the card, press \"Play Playlist\" once the window is up and again after each "
        "of its runs ends. Reports go to standard error only; no display is needed.");
    const QCommandLineOption card("card", "Connect the card at address N (0..3, as the jumpers SK5 and SK6 say).", "N");
    const QCommandLineOption choose("choose-folder",
                                    "When the start folder holds no playlist.xml, ask for the folder to use.");
    const QCommandLineOption web("web",
                                 "Serve a web page to watch and steer the player on [ADDRESS:]PORT (ADDRESS "
                                 "defaults to 127.0.0.1; 0.0.0.0 or [::] open it to the network). Also "
                                 "LED_MATRIX_WEB=[ADDRESS:]PORT in the environment.",
                                 "[ADDRESS:]PORT");
    const QCommandLineOption webCert("web-cert", "Serve the page over HTTPS with this certificate (PEM).", "FILE");
    const QCommandLineOption webKey("web-key", "The private key (PEM) of --web-cert.", "FILE");
    // Qt's own help option would also offer --help-all, which only process() answers.
    const QCommandLineOption help(QStringList{"h", "help"}, "Show this help.");
    const QCommandLineOption version(QStringList{"v", "version"}, "Show the version.");
    parser.addOptions({matrix, play, card, choose, web, webCert, webKey, help, version});

    // parse() only reports an error, where process() would print it and exit by itself; this way
    // an unknown option or a missing value takes the same road as the other refusals. It has to
    // run before any isSet().
    if (!parser.parse(arguments)) return Refused(parser.errorText());
    // Help goes before the checks of values, so "--help --card 9" shows the help instead of a
    // refusal.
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

    // A chooser that nobody answers (offscreen, it is not even seen) would
    // hold the program for good.
    if (parser.isSet(play) && parser.isSet(choose))
        return Refused("--play and --choose-folder do not go together: unattended, nobody is there to choose a folder");
    CommandLine line;
    if (parser.isSet(card)) {
        const QString value = parser.value(card);
        static const QStringList kAddresses{"0", "1", "2", "3"};
        // Compared as text, so "03" or "+1", which toInt() would accept, is refused, and the
        // conversion below cannot fail.
        if (!kAddresses.contains(value))
            return Refused(QStringLiteral("--card takes 0, 1, 2 or 3, not '%1'").arg(value));
        line.card = value.toInt();
    }
    // The option replaces the environment's address even when its value is empty: "--web=" turns
    // off a page that LED_MATRIX_WEB asks for.
    const QString webAddress = parser.isSet(web) ? parser.value(web) : qEnvironmentVariable("LED_MATRIX_WEB");
    if (!webAddress.isEmpty()) {
        auto settings = remote::ParseWebAddress(webAddress);
        // The result holds either the refusal's text or the settings; get_if gives null for the
        // latter, which makes the std::get below valid.
        if (const QString* refusal = std::get_if<QString>(&settings)) return Refused(*refusal);
        line.web = std::get<remote::WebSettings>(settings);
        if (parser.isSet(webCert)) line.web->certificateFile = parser.value(webCert).toStdString();
        if (parser.isSet(webKey)) line.web->keyFile = parser.value(webKey).toStdString();
        // Both or neither: a certificate alone compares true with false and is refused.
        if (line.web->certificateFile.has_value() != line.web->keyFile.has_value())
            return Refused("HTTPS needs both --web-cert FILE and --web-key FILE");
    } else if (parser.isSet(webCert) || parser.isSet(webKey)) {
        // Without an address the two files would be ignored silently, and the user would believe
        // the page is served.
        return Refused("--web-cert and --web-key go with --web [ADDRESS:]PORT");
    }
    line.matrix = parser.isSet(matrix);
    line.play = parser.isSet(play);
    line.chooseFolder = parser.isSet(choose);
    if (positional.isEmpty()) return line;
    const QFileInfo given(positional.front());
    if (!given.exists()) return Refused(QStringLiteral("'%1' does not exist").arg(positional.front()));
    // Only a file is held to the name; a folder may be called anything.
    if (!given.isDir() && given.fileName() != "playlist.xml")
        return Refused(QStringLiteral("'%1' is not playlist.xml: the player reads playlist.xml in that folder")
                           .arg(positional.front()));
    // For a file this is the folder around it: "demo/playlist.xml" given in /srv becomes
    // /srv/demo.
    const QString folder = given.isDir() ? given.absoluteFilePath() : given.absolutePath();
    if (const auto problem = FolderProblem(folder)) return Refused(*problem);
    line.folder = QDir::cleanPath(folder);
    return line;
}

}  // namespace app
