/*
 * Streams the benchmark XML to disk piece by piece, so generating a large file builds no document
 * in memory. Both writers open through one helper and end through another. Between the two nothing
 * is checked: a failed stream ignores further output and keeps its error state until the final
 * check throws.
 */
#include "GeneratedFiles.h"

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

std::ofstream OpenForWriting(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return out;
}

// Closing flushes the last buffered bytes, so a full disk may show only here; the stream is
// therefore tested after the close.
void Finish(std::ofstream& out, const std::filesystem::path& file) {
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

void WriteMovie(const std::filesystem::path& file, int frames) {
    std::ofstream out = OpenForWriting(file);
    // The header's duration is the sum of the frames' 50 each: 100,000 frames give 5,000,000. The
    // long long factor keeps the product out of int range limits.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<blm width=\"18\" height=\"8\" bits=\"1\" channels=\"1\">\n"
           "  <header>\n"
           "    <title>Bench</title>\n"
           "    <description>Random pixels</description>\n"
           "    <creator>bench</creator>\n"
           "    <author>bench</author>\n"
           "    <email>bench@example.org</email>\n"
           "    <loop>0</loop>\n"
           "    <duration>"
        << 50LL * frames << "</duration>\n  </header>\n";
    // The standard fixes this generator's sequence, and taking its low bit avoids distributions,
    // whose results differ between libraries.
    std::mt19937 random(20240501);
    std::string row(18, '0');
    for (int n = 0; n < frames; ++n) {
        out << "  <frame duration=\"50\">\n";
        for (int k = 0; k < 8; ++k) {
            for (char& c : row) c = (random() & 1) ? '1' : '0';
            out << "    <row>" << row << "</row>\n";
        }
        out << "  </frame>\n";
    }
    out << "</blm>\n";
    Finish(out, file);
}

void WritePlaylist(const std::filesystem::path& file, int entries, bool emptyNames) {
    std::ofstream out = OpenForWriting(file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<playlist>\n"
           "  <header>\n"
           "    <name>Bench</name>\n"
           "    <date/>\n"
           "    <replay/>\n"
           "    <shuffle/>\n"
           "    <repeat>0</repeat>\n"
           "  </header>\n";
    for (int i = 0; i < entries; ++i) {
        out << "  <ani>\n    ";
        if (emptyNames) out << "<name/>";
        else out << "<name>Entry " << i << "</name>";
        // Replay cycles through 0, 1 and 2, so entry 4 names movie4.xml with replay 1.
        out << "\n    <filename>movie" << i << ".xml</filename>\n    <path>movie" << i << ".xml</path>\n    <replay>"
            << i % 3 << "</replay>\n  </ani>\n";
    }
    out << "</playlist>\n";
    Finish(out, file);
}

}  // namespace bench
