/*
 * Measures a load by running this same executable again and comparing its resident memory before
 * and after. The parent passes the loader and file as arguments, and the child sends one number
 * back through a pipe on its standard output. The child branch must therefore run in main before
 * anything else prints. A nonzero exit code or empty output becomes an exception in the parent.
 */
#include "ResidentMemory.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "documents/movie.h"
#include "runtime/Exceptions.h"

namespace bench {
namespace {

constexpr const char* kChildFlag = "--resident-kb-child";

// The loaded document stays alive until after the second reading.
int MeasureLoad(const std::string& loader, const char* file) {
    // Taken before the load, so the program's own startup memory drops out of the difference.
    const long before = VmRssKb();
    long after = 0;
    if (loader == "component") {
        xml::TXMLDocument document;
        document.LoadFile(file);
        const auto Movie = movie::GetBlm(document);
        if (Movie->Get_Frame()->GetCount() <= 0) return 2;
        after = VmRssKb();
    } else if (loader == "pugixml") {
        pugi::xml_document document;
        if (!document.load_file(file, pugi::parse_default | pugi::parse_comments)) return 2;
        after = VmRssKb();
    } else {
        return 2;
    }
    // Standard output is a pipe here and buffered; the number leaves when main returns and the
    // streams are flushed.
    std::printf("%ld\n", after - before);
    return 0;
}

}  // namespace

std::optional<int> RunAsMeasuringChild(int argc, char** argv) {
    // The four arguments are program, flag, loader and file; testing the count first keeps argv[1]
    // valid.
    if (argc != 4 || std::strcmp(argv[1], kChildFlag) != 0) return std::nullopt;
    try {
        return MeasureLoad(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
}

long LoadedResidentKb(Loader loader, const std::filesystem::path& file) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    // Everything that allocates is prepared before the fork, leaving the child only plain system
    // calls until it is replaced.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string which = loader == Loader::Component ? "component" : "pugixml";
    const std::string path = file.string();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        const char* args[] = {self.c_str(), kChildFlag, which.c_str(), path.c_str(), nullptr};
        ::execv(self.c_str(), const_cast<char* const*>(args));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char chunk[64];
    // A read of 0 means every write end is closed, which is why the parent closes its own first;
    // an interrupted read is retried.
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) != 0;) {
        if (n > 0) output.append(chunk, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    // Reaps the child only after the pipe is drained, so it cannot block on a full pipe while the
    // parent waits.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty())
        throw std::runtime_error("measuring child for " + which + " failed");
    return std::stol(output);
}

}  // namespace bench
