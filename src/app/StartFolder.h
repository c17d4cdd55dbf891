#pragma once
// The folder the program starts in: the working folder, the one named on the
// command line, or, with --choose-folder, one the user picks when the start
// folder holds no playlist.xml. Started from the menu for the first time, the
// choice opens in the user's own copy of the demo.

#include <QString>

#include <functional>
#include <optional>

#include "CommandLine.h"

namespace app {

// Asks for a folder, opening at `startFolder` and saying `why` it asks;
// nullopt when the user cancels.
using FolderChooser = std::function<std::optional<QString>(const QString& startFolder, const QString& why)>;
// The folder to offer first when no folder was named: the user's copy of the demo, if there is one.
using DemoOffer = std::function<std::optional<QString>()>;

// Makes the start folder the working folder. Returns nullopt to go on, or the
// exit code to end with: 0 when the user cancelled the choice, 2 (with one
// line on standard error) when the folder cannot be entered. A chosen folder
// without playlist.xml is not taken: the question comes again, saying so.
std::optional<int> EnterStartFolder(const CommandLine& line, const FolderChooser& choose, const DemoOffer& demo = {});

// The folder dialog, saying why it asks.
std::optional<QString> AskForPlaylistFolder(const QString& startFolder, const QString& why);

// The demo the package installs, found from the program's own place
// (/usr/lib/led-matrix-player -> /usr/share/led-matrix-player/examples).
QString InstalledDemo();

// The user's copy of the demo at `copy`, made from `installed` when it does
// not exist yet; the installed demo is read-only, and a playlist is edited
// while it plays. An existing `copy` is never touched. nullopt when there is
// neither a copy nor a demo to copy, or the copy cannot be made.
std::optional<QString> DemoCopy(const QString& installed, const QString& copy);

}  // namespace app
