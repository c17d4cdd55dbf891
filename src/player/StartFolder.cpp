/*
 * Settles the working directory: the folder given or the current one, or the chooser's pick when
 * choosing is allowed and that folder holds no playlist.
 */
#include "StartFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

#include <cstdio>

namespace player {
namespace {

int Refuse(const QString& problem) {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()), qUtf8Printable(problem));
    return kExitRefused;
}

}  // namespace

std::optional<int> EnterStartFolder(const CommandLine& line, const FolderChooser& choose) {
    std::optional<QString> folder = line.folder;
    if (line.chooseFolder && !HoldsPlaylist(folder.value_or(QDir::currentPath()))) {
        folder = choose(folder.value_or(QDir::currentPath()));
        if (!folder) return 0;
        // Only a picked folder goes through FolderProblem. One from the command line is tested by
        // entering it below, and both failures end with kExitRefused, while a cancelled choice
        // ends with 0.
        if (const auto problem = FolderProblem(*folder)) return Refuse(*problem);
    }
    if (folder && !QDir::setCurrent(*folder)) return Refuse(QStringLiteral("cannot enter folder '%1'").arg(*folder));
    return std::nullopt;
}

std::optional<QString> AskForPlaylistFolder(const QString& startFolder) {
    const QString chosen = QFileDialog::getExistingDirectory(
        nullptr, QStringLiteral("No playlist.xml here: choose the folder that holds the playlist"), startFolder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

}  // namespace player
