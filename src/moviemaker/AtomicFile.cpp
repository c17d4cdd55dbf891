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

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes all of `bytes`; returns 0 or the error.
int WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) return errno;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Gives the temporary file what `file` has. The owner first: changing it
// clears the set-user-ID bits, which the mode then restores. A user other
// than root cannot give a file away, but may keep a group it belongs to.
int TakeAttributes(int fd, const struct stat* kept) {
    if (!kept) return ::fchmod(fd, NewFileMode()) == 0 ? 0 : errno;
    if (::fchown(fd, kept->st_uid, kept->st_gid) != 0 && errno == EPERM) {
        if (::fchown(fd, static_cast<uid_t>(-1), kept->st_gid) != 0) {
            // The group stays this user's own.
        }
    }
    return ::fchmod(fd, kept->st_mode & 07777) == 0 ? 0 : errno;
}

}  // namespace

std::string FileNamedBy(const std::string& target) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(target, ec);
    return ec ? target : real.string();
}

void CheckReplaceable(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return;
    if (S_ISLNK(st.st_mode) && ::stat(target.c_str(), &st) != 0) st.st_mode = 0;
    if (!S_ISREG(st.st_mode)) throw Refusal("'" + target + "' is not a regular file, which alone --force replaces");
}

void WriteNewFile(const std::string& target, const std::string& bytes, bool replace) {
    if (replace) {
        CheckReplaceable(target);
        PendingFile(FileNamedBy(target), bytes, target, PendingFile::Attributes::New).Replace();
    } else if (!PendingFile(target, bytes, target, PendingFile::Attributes::New).Create()) {
        throw Refusal("'" + target + "' exists (--force replaces it)");
    }
}

PendingFile::PendingFile(const std::string& file, const std::string& bytes, const std::string& shown,
                         Attributes attributes)
    : file_(file), shown_(shown) {
    struct stat st {};
    const bool keep = attributes == Attributes::Kept && ::stat(file.c_str(), &st) == 0;
    const std::filesystem::path path(file);
    std::string name = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = -1;
    {
        const StopSignalsHeld held;
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) Fail(shown, errno);
        temporary_ = name;
        listed_.List(temporary_);
    }
    int error = WriteAll(fd, bytes);
    if (error == 0) error = TakeAttributes(fd, keep ? &st : nullptr);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        Discard();
        Fail(shown, error);
    }
}

PendingFile::~PendingFile() { Discard(); }

void PendingFile::Discard() {
    if (temporary_.empty()) return;
    const StopSignalsHeld held;
    ::unlink(temporary_.c_str());
    listed_.Unlist();
    temporary_.clear();
}

void PendingFile::Replace() {
    const StopSignalsHeld held;
    if (::rename(temporary_.c_str(), file_.c_str()) != 0) Fail(shown_, errno);
    listed_.Unlist();
    temporary_.clear();
}

bool PendingFile::Create() {
    const StopSignalsHeld held;
    // A hard link never replaces: a file that appeared meanwhile stays.
    int error = ::link(temporary_.c_str(), file_.c_str()) == 0 ? 0 : errno;
    if (error == EPERM || error == EOPNOTSUPP) {
        // A file system without hard links: the check and the rename are two steps there.
        struct stat st {};
        if (::lstat(file_.c_str(), &st) == 0) return false;
        if (::rename(temporary_.c_str(), file_.c_str()) != 0) Fail(shown_, errno);
        listed_.Unlist();
        temporary_.clear();
        return true;
    }
    if (error == EEXIST) return false;
    if (error != 0) Fail(shown_, error);
    ::unlink(temporary_.c_str());
    listed_.Unlist();
    temporary_.clear();
    return true;
}

}  // namespace moviemaker
