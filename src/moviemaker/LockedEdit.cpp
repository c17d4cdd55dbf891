#include "LockedEdit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "AtomicFile.h"
#include "Refusal.h"

namespace moviemaker {
namespace {

// An exclusive lock on the lock file beside `file`, held while the object lives.
class FileLock {
public:
    FileLock(const std::string& file, const std::string& shown) {
        const std::filesystem::path path(file);
        const std::string name = (path.parent_path() / ("." + path.filename().string() + ".lock")).string();
        // Read access is enough for a lock, so a lock file that another user
        // made still serves; a link planted in its place is not followed.
        fd_ = ::open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        int error = fd_ < 0 ? errno : 0;
        while (error == 0 && ::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) error = errno;
        if (error == 0) return;
        if (fd_ >= 0) ::close(fd_);
        throw WriteFailure("cannot write '" + shown + "': cannot lock '" + name + "': " + std::strerror(error));
    }
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

void EditLocked(const std::string& file, const FileEdit& edit, const std::function<void()>& beforeReplace) {
    const std::string real = FileNamedBy(file);
    const FileLock lock(real, file);
    struct stat st {};
    const bool exists = ::stat(real.c_str(), &st) == 0;
    PendingFile pending(real, edit(exists), file, PendingFile::Attributes::Kept);
    if (beforeReplace) beforeReplace();
    if (exists) pending.Replace();
    else if (!pending.Create()) throw WriteFailure("cannot write '" + file + "': another program made it meanwhile");
}

}  // namespace moviemaker
