#pragma once
// The program's command line: [FOLDER | PLAYLIST-FILE], --matrix, --play,
// --card N, --choose-folder, --web [ADDRESS:]PORT, --web-cert FILE,
// --web-key FILE, --help, --version. Qt's own options (-platform, ...) are
// taken off by QApplication before this sees the arguments.

#include <QString>
#include <QStringList>

#include <optional>

#include "remote/WebSettings.h"

namespace app {

struct CommandLine {
    enum class Outcome {
        Start,        // go on and start the window
        ShowHelp,     // print `text` to standard output, exit 0
        ShowVersion,  // print `text` to standard output, exit 0
        Refuse,       // print `text`, one line, to standard error, exit 2
    };
    Outcome outcome = Outcome::Start;
    QString text;
    // The folder to start in, absolute; nullopt keeps the working folder.
    std::optional<QString> folder;
    bool matrix = false;        // open the "Matrix" window with the main window
    bool play = false;          // play the playlist round and round, reports to standard error only
    bool chooseFolder = false;  // ask for a folder when the start folder holds no playlist.xml
    std::optional<int> card;    // the card address 0..3 the jumper boxes start at
    // Where the web page is served; nullopt: it is not (the default).
    std::optional<remote::WebSettings> web;
};

inline constexpr int kExitRefused = 2;

// Reads `arguments` (the program's name first). A FOLDER is the start folder;
// a PLAYLIST-FILE, which must be named playlist.xml, starts in its folder. A
// path that does not exist, a file of another name, a folder that cannot be
// read or entered, a --card outside 0..3, and --play with --choose-folder
// are refused. Without --web, the environment's LED_MATRIX_WEB (the units'
// configuration file sets it) gives the page's address; empty leaves the
// page off.
CommandLine ParseCommandLine(const QStringList& arguments);

// Whether the raw command line (Qt's options still in it) names a platform
// plugin with -platform.
bool NamesPlatform(const QStringList& arguments);

// Whether the raw command line asks for unattended play (--play).
bool NamesPlay(const QStringList& arguments);

// Whether `folder` holds a playlist.xml for the program to read.
bool HoldsPlaylist(const QString& folder);

// The refusal of a start folder that does not exist or cannot be read; nullopt when it is usable.
std::optional<QString> FolderProblem(const QString& folder);

}  // namespace app
