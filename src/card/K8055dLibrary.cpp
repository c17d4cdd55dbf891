/*
 * Finds the card library on the first call and sends that call and later ones through stored
 * function pointers. BindOnce has LoadFirstCandidate try the files, and Resolve must find all
 * three names before a file is accepted. Otherwise the same pointers get the do-nothing functions,
 * so the forwarding methods need no null check once BindOnce has returned.
 */
#include "card/K8055dLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "card/CardLibraryLookup.h"

namespace card {
namespace {

int NoCardOpenDevice(int) { return -1; }
void NoCardWriteAllDigital(int) {}
void NoCardOutputAnalogChannel(int, int) {}

void Note(const std::string& problem) {
    std::fprintf(stderr, "Card library unusable, card outputs are off: %s\n", problem.c_str());
}

template <typename Function>
bool Resolve(void* library, const char* name, Function& function, std::string& problem) {
    // Clears an older error, so that the dlerror after the lookup speaks of this name alone.
    dlerror();
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
        const char* error = dlerror();
        problem = error ? error : std::string(name) + " is null";
        return false;
    }
    // The symbol carries no type: the pointer declarations in the class must match the library's
    // real signatures.
    function = reinterpret_cast<Function>(symbol);
    return true;
}

// The first candidate file that exists, loads and has all three functions; a
// file lacking one is unloaded and passed over. `problem` gets the complaint
// about the last candidate passed over. The environment is not trusted in a
// program running with raised privileges: it then searches no extra folders.
template <typename Open, typename Digital, typename Analog>
void* LoadFirstCandidate(Open& open, Digital& digital, Analog& analog, std::string& problem) {
    const char* ldLibraryPath = secure_getenv("LD_LIBRARY_PATH");
    for (const auto& candidate : CardLibraryCandidates(ProgramDirectory(), ldLibraryPath ? ldLibraryPath : "")) {
        std::error_code missing;
        // With an error code, a path that cannot be examined counts as absent instead of throwing.
        // Skipped paths leave `problem` untouched.
        if (!std::filesystem::is_regular_file(candidate, missing)) continue;
        // RTLD_NOW makes a library with unresolved functions fail here, where the next candidate
        // can still be tried, and not at a later card call.
        void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            if (const char* complaint = dlerror()) problem = complaint;
            continue;
        }
        if (Resolve(library, "OpenDevice", open, problem) && Resolve(library, "WriteAllDigital", digital, problem) &&
            Resolve(library, "OutputAnalogChannel", analog, problem))
            return library;
        dlclose(library);
    }
    return nullptr;
}

}  // namespace

K8055dLibrary::~K8055dLibrary() {
    if (library_ != nullptr) dlclose(library_);
}

int K8055dLibrary::OpenDevice(int address) {
    BindOnce();
    return openDevice_(address);
}

void K8055dLibrary::WriteAllDigital(int word) {
    BindOnce();
    writeAllDigital_(word);
}

void K8055dLibrary::OutputAnalogChannel(int channel, int level) {
    BindOnce();
    outputAnalogChannel_(channel, level);
}

std::string K8055dLibrary::LoadedPath() const {
    link_map* loaded = nullptr;
    if (library_ == nullptr || dlinfo(library_, RTLD_DI_LINKMAP, &loaded) != 0 || loaded == nullptr) return {};
    return loaded->l_name;
}

std::string DescribeLibrary(const K8055dLibrary& library) {
    if (!library.LookedUp()) return std::string(kCardLibraryName) + " is looked up at the first card call";
    const std::string path = library.LoadedPath();
    if (path.empty()) return std::string("Stand-in: no usable ") + kCardLibraryName + ", nothing reaches a card";
    return path;
}

void K8055dLibrary::BindOnce() {
    if (bound_) return;
    // Set before the search, so a failed lookup is not repeated either: the note appears once, and
    // a library installed later needs a new object.
    bound_ = true;
    // This text survives only if no candidate file exists; a file that is passed over replaces it
    // with its own complaint.
    std::string problem =
        std::string(kCardLibraryName) + " not found beside the program or in the system library paths";
    library_ = LoadFirstCandidate(openDevice_, writeAllDigital_, outputAnalogChannel_, problem);
    if (library_ != nullptr) return;

    openDevice_ = NoCardOpenDevice;
    writeAllDigital_ = NoCardWriteAllDigital;
    outputAnalogChannel_ = NoCardOutputAnalogChannel;
    Note(problem);
}

}  // namespace card
