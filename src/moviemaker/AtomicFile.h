#pragma once
// Files that readers never see half written: the bytes go to a temporary
// file beside the target, which is then renamed into place. A stop signal
// leaves no temporary file behind (TemporaryFiles.h).

#include <string>

#include "TemporaryFiles.h"

namespace moviemaker {

// The file `target` names: through symbolic links, the file they lead to;
// `target` itself when that does not exist.
std::string FileNamedBy(const std::string& target);

// Refuses (Refusal) a `target` that exists and is neither a regular file nor
// a symbolic link to one: replacing it would put a file where a device, a
// pipe or a folder was.
void CheckReplaceable(const std::string& target);

// Creates `target` with `bytes`; an existing target is replaced only when
// `replace` is set (through a symbolic link: the file it names; refused as by
// CheckReplaceable), otherwise it throws Refusal and stays as it was. Throws
// WriteFailure when the file cannot be written; nothing is left behind then.
void WriteNewFile(const std::string& target, const std::string& bytes, bool replace);

// New bytes for a file, written beside it to a temporary file and synced,
// waiting to be put in its place; removed when the object goes unless they
// were. Failures throw WriteFailure naming `shown`, the name the user gave.
class PendingFile {
public:
    // Kept: the temporary file gets the mode, owner and group `file` has (as
    // far as this user may give them), so that replacing keeps them; New, or
    // when `file` does not exist: a new file's mode.
    enum class Attributes { New, Kept };

    PendingFile(const std::string& file, const std::string& bytes, const std::string& shown, Attributes attributes);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Renames the bytes over the file. A reader sees the old file or the new
    // one, never a mix.
    void Replace();
    // Makes the file, never replacing one: false when a file of that name
    // exists by now, which then stays as it was.
    [[nodiscard]] bool Create();

private:
    // Removes the temporary file, unless it was put in place.
    void Discard();

    std::string file_;
    std::string shown_;
    std::string temporary_;
    ListedTemporary listed_;
};

}  // namespace moviemaker
