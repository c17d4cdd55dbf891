#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "k8055d.h"

namespace {

// Reads a T at offset, failing the test instead of reading past the file.
template <typename T>
T At(const std::vector<char>& bytes, std::size_t offset) {
    T value{};
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        ADD_FAILURE() << "ELF file truncated at offset " << offset;
        return value;
    }
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// The functions and objects a shared library of ELF class Ehdr (32- or 64-bit)
// defines for others to bind.
template <typename Ehdr, typename Shdr, typename Sym>
std::set<std::string> DefinedSymbols(const std::vector<char>& bytes) {
    const auto header = At<Ehdr>(bytes, 0);
    std::set<std::string> names;
    for (std::size_t s = 0; s < header.e_shnum; ++s) {
        const auto symbols = At<Shdr>(bytes, header.e_shoff + s * sizeof(Shdr));
        if (symbols.sh_type != SHT_DYNSYM) continue;
        const auto strings = At<Shdr>(bytes, header.e_shoff + symbols.sh_link * sizeof(Shdr));
        for (std::size_t i = 0; i < symbols.sh_size / sizeof(Sym); ++i) {
            const auto symbol = At<Sym>(bytes, symbols.sh_offset + i * sizeof(Sym));
            // Binding and type sit in st_info alike in both classes.
            const int type = ELF64_ST_TYPE(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND(symbol.st_info) == STB_LOCAL) continue;
            if (type != STT_FUNC && type != STT_OBJECT) continue;
            std::string name;
            for (std::size_t c = strings.sh_offset + symbol.st_name; c < bytes.size() && bytes[c] != '\0'; ++c)
                name += bytes[c];
            names.insert(name);
        }
    }
    return names;
}

// The library is of the class of the machine it was built for: 32-bit on armhf.
std::set<std::string> ExportedSymbols(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() > EI_CLASS && bytes[EI_CLASS] == ELFCLASS32)
        return DefinedSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(bytes);
    return DefinedSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(bytes);
}

// Anything more than the three calls would leak the driver's internals into the loading program.
TEST(Library, ExportsExactlyTheThreeCalls) {
    const std::set<std::string> expected{"OpenDevice", "WriteAllDigital", "OutputAnalogChannel"};
    EXPECT_EQ(ExportedSymbols(K8055D_LIBRARY_FILE), expected);
}

// The built library, run over the machine's real USB: no card here, so nothing opens and the writes are harmless.
TEST(Library, AnswersMinusOneWithoutACard) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/usb/devices", error)) {
        std::ifstream vendor(entry.path() / "idVendor");
        std::string id;
        if (vendor >> id && id == "10cf") GTEST_SKIP() << entry.path() << " is a device of the card's maker";
    }
    for (const int address : {-1, 0, 1, 2, 3, 4}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(OpenDevice(address), -1);
        WriteAllDigital(0xFF);
        OutputAnalogChannel(1, 255);
    }
}

}  // namespace
