#pragma once
// The folder the program starts in: the working folder, the one named on the
// command line, or, with --choose-folder, one the user picks when the start
// folder holds no playlist.xml.

#include <QString>

#include <functional>
#include <optional>

#include "CommandLine.h"

namespace player {

// Asks for a folder, starting at the given one; nullopt when the user cancels.
using FolderChooser = std::function<std::optional<QString>(const QString& startFolder)>;

// Makes the start folder the working folder. Returns nullopt to go on, or the
// exit code to end with: 0 when the user cancelled the choice, 2 (with one
// line on standard error) when the folder cannot be entered.
std::optional<int> EnterStartFolder(const CommandLine& line, const FolderChooser& choose);

// The folder dialog, saying why it asks.
std::optional<QString> AskForPlaylistFolder(const QString& startFolder);

}  // namespace player
