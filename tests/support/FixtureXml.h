#pragma once
// Movie and playlist texts for fixtures, written inline where a test or a
// benchmark needs them.

#include <string>
#include <vector>

namespace testsupport {

// "<ani>" entries for a playlist: name, path, replay text.
struct Entry {
    std::string name, path, replay;
};

inline std::string PlaylistXml(const std::string& name, const std::vector<Entry>& entries) {
    std::string xml = "<playlist><header><name>" + name + "</name></header>";
    for (const auto& e : entries)
        xml += "<ani><name>" + e.name + "</name><path>" + e.path + "</path><replay>" + e.replay + "</replay></ani>";
    return xml + "</playlist>";
}

// A movie of frames given as 8 rows each, all with the same duration.
inline std::string MovieXml(const std::vector<std::vector<std::string>>& frames, int durationMs,
                            const std::string& title = "T") {
    std::string xml = "<blm width=\"18\" height=\"8\" bits=\"1\" channels=\"1\"><header><title>" + title +
                      "</title><description/><creator/><author/><email/><loop/><duration>0</duration></header>";
    for (const auto& rows : frames) {
        xml += "<frame duration=\"" + std::to_string(durationMs) + "\">";
        for (const auto& r : rows) xml += "<row>" + r + "</row>";
        xml += "</frame>";
    }
    return xml + "</blm>";
}

// `count` frames whose row 0 column 1 holds the frame number's lowest bit, so
// the column words tell the frames apart: frame f writes (f % 2) at column 1.
inline std::vector<std::vector<std::string>> NumberedFrames(int count) {
    std::vector<std::vector<std::string>> frames;
    for (int f = 0; f < count; ++f) {
        std::vector<std::string> rows(8, std::string(18, '0'));
        rows[0][0] = f % 2 ? '1' : '0';
        frames.push_back(rows);
    }
    return frames;
}

}  // namespace testsupport
