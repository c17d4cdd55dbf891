#pragma once
// Edits of a file that several programs may make at the same time, such as
// adding to a playlist from two shells at once: each edit takes an exclusive
// lock on a lock file beside the file (".NAME.lock", left there for the next
// edit), reads the file, and replaces it atomically before it lets go, so
// that edits follow one another and none is lost. Readers take no lock: they
// see the old file or the new one.

#include <functional>
#include <string>

namespace moviemaker {

// What an edit makes of the file: its new bytes. It is called under the lock
// with whether the file exists, and reads the file by its name (no other
// edit changes it meanwhile); it throws to leave the file as it was.
using FileEdit = std::function<std::string(bool exists)>;

// Applies `edit` to `file` (through a symbolic link: the file it names),
// keeping its mode, owner and group; a missing file is made. The new bytes
// are written beside the file first; `beforeReplace`, when given, runs then,
// and only when it returns do they replace the file. Throws what `edit` and
// `beforeReplace` throw, and WriteFailure when the lock or the file cannot
// be written; the file is as it was then.
void EditLocked(const std::string& file, const FileEdit& edit, const std::function<void()>& beforeReplace = {});

}  // namespace moviemaker
