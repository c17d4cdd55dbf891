/*
 * Settles the working folder before playback and prepares the demo copy that the folder dialog can
 * open in. EnterStartFolder gets the dialog and the demo as callables, so it decides without
 * knowing either; a refusal is printed and becomes the exit code.
 */
#include "StartFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

#include <cstdio>

namespace app {
namespace {

int Refuse(const QString& problem) {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()), qUtf8Printable(problem));
    return kExitRefused;
}

QString NoPlaylistIn(const QString& folder) {
    return QStringLiteral("No playlist.xml in %1: choose the folder that holds the playlist")
        .arg(QDir::toNativeSeparators(folder));
}

}  // namespace

std::optional<int> EnterStartFolder(const CommandLine& line, const FolderChooser& choose, const DemoOffer& demo) {
    std::optional<QString> folder = line.folder;
    const QString start = folder.value_or(QDir::currentPath());
    // Without chooseFolder a start folder that holds no playlist is entered all the same, with no
    // question.
    if (line.chooseFolder && !HoldsPlaylist(start)) {
        QString at = start;
        // A folder named on the command line stays the dialog's starting point; the demo is asked
        // for only when none was named, so no copy is made needlessly.
        if (!line.folder && demo) at = demo().value_or(start);
        QString why = NoPlaylistIn(start);
        for (;;) {
            folder = choose(at, why);
            if (!folder) return 0;
            if (const auto problem = FolderProblem(*folder)) return Refuse(*problem);
            if (HoldsPlaylist(*folder)) break;
            // The next dialog opens where the user just was, and its reason names that folder
            // instead of the first one.
            at = *folder;
            why = NoPlaylistIn(*folder);
        }
    }
    // Still empty when no folder was named and none had to be chosen: the working folder then
    // stays as it is.
    if (folder && !QDir::setCurrent(*folder)) return Refuse(QStringLiteral("cannot enter folder '%1'").arg(*folder));
    return std::nullopt;
}

std::optional<QString> AskForPlaylistFolder(const QString& startFolder, const QString& why) {
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, why, startFolder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

QString InstalledDemo() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../../share/led-matrix-player/examples");
}

std::optional<QString> DemoCopy(const QString& installed, const QString& copy) {
    // Existence alone decides, even if the playlist has since been removed from the copy.
    if (QFileInfo::exists(copy)) return copy;
    if (!HoldsPlaylist(installed)) return std::nullopt;
    const QDir from(installed);
    // Made under another name and renamed when whole, so that a copy cut
    // short is never taken for the user's own.
    const QString partial = copy + ".partial";
    // Clears what an interrupted attempt left behind: QFile::copy does not overwrite, so one
    // leftover file would make the copy fail.
    QDir(partial).removeRecursively();
    if (!QDir().mkpath(partial)) return std::nullopt;
    // Only files directly in the demo folder are copied; subfolders are not.
    for (const QString& name : from.entryList(QDir::Files)) {
        const QString target = QDir(partial).filePath(name);
        if (!QFile::copy(from.filePath(name), target)) return std::nullopt;
        // The installed files are read-only; the user's copy is theirs to edit.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    if (!QDir().rename(partial, copy)) return std::nullopt;
    return copy;
}

}  // namespace app
