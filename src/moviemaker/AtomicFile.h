#pragma once
// Files that readers never see half written: the bytes go to a temporary
// file beside the target, which is then renamed into place.

#include <string>

namespace moviemaker {

// Creates `target` with `bytes`; an existing target is replaced only when
// `replace` is set, otherwise it throws Refusal and stays as it was. Throws
// WriteFailure when the file cannot be written; nothing is left behind then.
void WriteNewFile(const std::string& target, const std::string& bytes, bool replace);

// Replaces `target` (through a symbolic link: the file it names) with
// `bytes`, keeping its permissions. A reader sees the old file or the new
// one, never a mix. Throws WriteFailure as above.
void ReplaceFile(const std::string& target, const std::string& bytes);

}  // namespace moviemaker
