#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Refusal.h"

namespace moviemaker {
namespace {

[[noreturn]] void Fail(const std::string& target, int error) {
    throw WriteFailure("cannot write '" + target + "': " + std::strerror(error));
}

// A temporary file beside `target` holding `bytes`, synced, with `mode`.
// Returns its name; removes it and throws on failure.
std::string WriteBeside(const std::string& target, const std::string& bytes, mode_t mode) {
    const std::filesystem::path path(target);
    std::string name = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) Fail(target, errno);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size() && error == 0) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(name.c_str());
        Fail(target, error);
    }
    return name;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Renames `temporary` over `file`; when it cannot, removes it and fails
// naming `target`.
void RenameOver(const std::string& temporary, const std::string& file, const std::string& target) {
    if (::rename(temporary.c_str(), file.c_str()) == 0) return;
    const int error = errno;
    ::unlink(temporary.c_str());
    Fail(target, error);
}

}  // namespace

void WriteNewFile(const std::string& target, const std::string& bytes, bool replace) {
    const std::string temporary = WriteBeside(target, bytes, NewFileMode());
    if (replace) return RenameOver(temporary, target, target);
    // A hard link never replaces: a file that appeared since the check stays.
    int error = ::link(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    if (error == EPERM || error == EOPNOTSUPP) {
        // A file system without hard links: the check and the rename are two steps there.
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) error = EEXIST;
        else if (::rename(temporary.c_str(), target.c_str()) == 0) return;
        else error = errno;
    }
    ::unlink(temporary.c_str());
    if (error == 0) return;
    if (error == EEXIST) throw Refusal("'" + target + "' exists (--force replaces it)");
    Fail(target, error);
}

void ReplaceFile(const std::string& target, const std::string& bytes) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(target, ec);
    const std::string file = ec ? target : real.string();
    struct stat st {};
    const mode_t mode = ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : NewFileMode();
    RenameOver(WriteBeside(file, bytes, mode), file, target);
}

}  // namespace moviemaker
