/*
 * Locates the page's token file, creates it when absent, reads it back and compares a given token
 * with the expected one. WhereTokenLives picks the path and marks whether it is a credential.
 * LoadOrMakeToken takes that result, makes a file only when it is no credential, and then goes
 * through ReadToken in either case, so a token made a moment ago meets the same checks as an old
 * one. Failures leave as TokenRefusal, and nothing is kept in memory between calls.
 */
#include "WebToken.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace remote {
namespace {

constexpr std::size_t kTokenBytes = 32;
// Longer than any token anyone writes by hand; more is no token file.
constexpr std::size_t kMaxFileBytes = 4096;

std::string Errno(const std::string& what, int error) { return what + ": " + std::strerror(error); }

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Makes `folder` and its missing parents, the new ones with mode 0700.
void MakeFolder(const std::filesystem::path& folder) {
    // The recursion ends at the first folder that exists, or at an empty path, which is the parent
    // of a bare file name. Folders already there keep their mode.
    if (folder.empty() || std::filesystem::exists(folder)) return;
    MakeFolder(folder.parent_path());
    // EEXIST is no failure: another process may have made the folder since the check above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw TokenRefusal(Errno("cannot make the folder '" + folder.string() + "' for the page's token", errno));
}

void WriteAll(int fd, const std::string& bytes, const std::string& fileName) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than it was given, so the loop goes on from `done`.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw TokenRefusal(Errno("cannot write the token file '" + fileName + "'", errno));
        done += static_cast<std::size_t>(n);
    }
}

// Makes the token file; false when another start made it first.
bool MakeTokenFile(const std::string& fileName) {
    MakeFolder(std::filesystem::path(fileName).parent_path());
    // O_EXCL makes the check for an existing name and the creation one step, so a token already
    // there is never overwritten. The mode is given here rather than set afterwards, so the file
    // is at no moment open to others.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST) return false;
    if (fd < 0) throw TokenRefusal(Errno("cannot make the token file '" + fileName + "'", errno));
    try {
        WriteAll(fd, NewToken() + "\n", fileName);
        // Waiting for the disk brings late write errors out while the file can still be removed; a
        // partial file left behind would be taken for the token at the next start.
        if (::fsync(fd) != 0) throw TokenRefusal(Errno("cannot write the token file '" + fileName + "'", errno));
    } catch (...) {
        ::close(fd);
        ::unlink(fileName.c_str());
        throw;
    }
    ::close(fd);
    return true;
}

// Looks at the open descriptor, not the path, so what is checked is the very file that is then
// read.
void CheckPrivate(int fd, const std::string& fileName) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw TokenRefusal(Errno("cannot read the token file '" + fileName + "'", errno));
    if (!S_ISREG(st.st_mode)) throw TokenRefusal("the token file '" + fileName + "' is no regular file");
    if (st.st_uid != ::geteuid())
        throw TokenRefusal("the token file '" + fileName + "' belongs to another user (uid " +
                           std::to_string(st.st_uid) + ")");
    // Any bit for group or others refuses the file: 0640 & 077 is 040, while 0600 and 0400 give 0.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        throw TokenRefusal("the token file '" + fileName + "' is open to others (mode " + mode + "); chmod 600 it");
    }
}

std::string ReadToken(const TokenSource& source) {
    const std::string& fileName = source.fileName;
    // O_NONBLOCK keeps a FIFO of this name from blocking the open before CheckPrivate can refuse
    // it. O_NOFOLLOW makes a symbolic link as the last path component fail, for credentials too.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) throw TokenRefusal(Errno("cannot read the token file '" + fileName + "'", errno));
    std::string text;
    try {
        // The service manager keeps its credentials to the service itself.
        if (!source.credential) CheckPrivate(fd, fileName);
        // One byte over the limit, so a token that is too long fills 4097 bytes and fails the size
        // test instead of being cut to 4096 and accepted.
        char buffer[kMaxFileBytes + 1];
        ssize_t n = 0;
        do n = ::read(fd, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        if (n < 0) throw TokenRefusal(Errno("cannot read the token file '" + fileName + "'", errno));
        text.assign(buffer, static_cast<std::size_t>(n));
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Only trailing blanks and line ends were removed, so a leading blank or a second line is
    // still in the text and refuses it.
    const bool printable = !text.empty() && text.size() <= kMaxFileBytes &&
                           text.find_first_not_of(
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                               "0123456789-_.~+/=") == std::string::npos;
    if (!printable)
        throw TokenRefusal("the token file '" + fileName +
                           "' holds no token (one line of letters, digits and -_.~+/=)");
    return text;
}

}  // namespace

TokenSource WhereTokenLives() {
    if (const std::string credentials = Environment("CREDENTIALS_DIRECTORY"); !credentials.empty())
        return {(std::filesystem::path(credentials) / "web-token").string(), true};
    std::string config = Environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset; otherwise the token's place would change with
    // the working directory.
    if (config.empty() || config.front() != '/') config = Environment("HOME") + "/.config";
    return {(std::filesystem::path(config) / "led-matrix-player" / "web-token").string(), false};
}

std::string LoadOrMakeToken(const TokenSource& source) {
    struct stat st {};
    // Only ENOENT leads to a new file; other errors are left for the open in ReadToken to report.
    // As lstat does not follow links, a dangling link counts as present.
    if (!source.credential && ::lstat(source.fileName.c_str(), &st) != 0 && errno == ENOENT)
        MakeTokenFile(source.fileName);
    return ReadToken(source);
}

std::string NewToken() {
    std::string bytes(kTokenBytes, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw TokenRefusal(Errno("cannot get random bytes for the page's token", errno));
        done += static_cast<std::size_t>(n);
    }
    return Base64Url(bytes);
}

// `count` is the number of low bits in `bits` not yet written, at most 13; older bits above them
// are masked off or shifted out. "M" (0x4D) gives 19, "T", and leaves the two bits 01, which are
// padded to 010000, "Q": the result is "TQ". 32 bytes become 43 characters.
std::string Base64Url(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(c);
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += kAlphabet[(bits >> count) & 63];
        }
    }
    if (count > 0) out += kAlphabet[(bits << (6 - count)) & 63];
    return out;
}

bool SameToken(std::string_view given, std::string_view expected) {
    // Every byte of the expected token is looked at, whatever was given.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    // Differences are gathered rather than returned at the first one, so the time does not tell
    // how many leading bytes were right. Missing bytes count as 0; the length test above keeps a
    // longer text that begins with the token from matching.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        difference |= static_cast<unsigned char>(g ^ static_cast<unsigned char>(expected[i]));
    }
    return difference == 0;
}

}  // namespace remote
