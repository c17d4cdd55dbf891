#pragma once
// The resident memory that a loaded movie holds, measured in a fresh process
// per loader so that no measurement reuses heap another one left behind.

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace bench {

// This process's VmRSS now, in kB.
inline long VmRssKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> kb) return kb;
        status.ignore(1 << 16, '\n');
    }
    throw std::runtime_error("no VmRSS in /proc/self/status");
}

enum class Loader {
    Component,  // TXMLDocument::LoadFile, then GetBlm and the frame count
    Pugixml,    // pugi::xml_document::load_file with the component's flags
};

// Starts this program again as a child that loads `file` with `loader` and
// returns how many kB its VmRSS grew by; throws std::runtime_error when the
// child fails.
long LoadedResidentKb(Loader loader, const std::filesystem::path& file);

// In a child started by LoadedResidentKb: measures, prints the kB and returns
// the exit code. Otherwise nullopt, and the program goes on as usual.
std::optional<int> RunAsMeasuringChild(int argc, char** argv);

}  // namespace bench
