/*
 * Gathers decoder output from two sources: a Qt message handler fills a list, and descriptor 2 is
 * pointed at an in-memory file that catches direct writes to standard error. Text merges both,
 * Qt's messages first, and the destructor puts the outputs back. The handler, the list and the
 * descriptor belong to the whole process, so two overlapping objects would disturb each other.
 */
#include "DecoderMessages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <vector>

namespace movietool {
namespace {

std::vector<std::string> g_qtMessages;

void KeepQtMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_qtMessages.push_back(message.toStdString());
}

// `text` with its lines joined by blanks, trimmed.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        const bool blank = c == '\n' || c == '\r' || c == ' ' || c == '\t';
        // Drops leading and repeated blanks, so " a \n b " becomes "a b".
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : c;
    }
    if (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

void Append(std::string& all, const std::string& message) {
    const std::string line = OneLine(message);
    if (line.empty()) return;
    if (!all.empty()) all += "; ";
    all += line;
}

}  // namespace

DecoderMessages::DecoderMessages() {
    g_qtMessages.clear();
    qInstallMessageHandler(KeepQtMessage);
    // Text still buffered from before must reach the real standard error, not the kept file.
    std::fflush(stderr);
    kept_ = ::memfd_create("decoder messages", MFD_CLOEXEC);
    // If either descriptor cannot be had, this stays -1: standard error is left alone and only
    // Qt's messages are kept.
    savedError_ = kept_ < 0 ? -1 : ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (savedError_ >= 0) ::dup2(kept_, STDERR_FILENO);
}

DecoderMessages::~DecoderMessages() {
    qInstallMessageHandler(nullptr);
    std::fflush(stderr);
    if (savedError_ >= 0) {
        ::dup2(savedError_, STDERR_FILENO);
        ::close(savedError_);
    }
    if (kept_ >= 0) ::close(kept_);
}

std::string DecoderMessages::Text() const {
    std::string all;
    for (const std::string& m : g_qtMessages) Append(all, m);
    if (savedError_ < 0) return all;
    std::fflush(stderr);
    std::string written;
    char buffer[4096];
    for (off_t at = 0;;) {
        // Reading by offset leaves the file position alone, which writes to standard error share,
        // so later output still lands at the end.
        const ssize_t n = ::pread(kept_, buffer, sizeof buffer, at);
        if (n <= 0) break;
        written.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = written.find('\n', start)) != std::string::npos; start = end + 1)
        Append(all, written.substr(start, end - start));
    // The last piece may lack a line feed; an empty one adds nothing.
    Append(all, written.substr(start));
    return all;
}

}  // namespace movietool
