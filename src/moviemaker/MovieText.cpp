/*
 * Builds a movie file's XML as one string, touching no file. MovieText checks and sums the
 * durations before it writes anything, since the header with the total comes ahead of the frames.
 * It escapes the title but does not test it for bytes XML cannot hold; CheckXmlText is there for
 * that.
 */
#include "MovieText.h"

#include <cstdint>
#include <limits>

#include "Refusal.h"
#include "runtime/Utf8Text.h"

namespace moviemaker {
namespace {

// Just under 25 days in ms, held in 64 bits like the durations compared with it.
constexpr std::int64_t kMaxInteger = std::numeric_limits<std::int32_t>::max();

void AppendRows(std::string& out, const Frame& frame) {
    for (int r = 0; r < kRows; ++r) {
        out += "    <row>";
        for (int c = 0; c < kColumns; ++c) out += frame.Lit(r, c) ? '1' : '0';
        out += "</row>\n";
    }
}

}  // namespace

std::string EscapedXml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the & of a reference just written is not escaped again.
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

void CheckXmlText(const std::string& text, const std::string& what) {
    const std::size_t malformed = runtime::FirstMalformedOffset(text);
    // An offset equal to the size means well-formed; the message counts from 1, so offset 0 is
    // byte 1.
    if (malformed < text.size()) throw Refusal(what + " is not UTF-8 at byte " + std::to_string(malformed + 1));
    for (const char c : text) {
        // As a signed char, a byte of 0x80 or more would be negative and pass for a control
        // character.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F)
            throw Refusal(what + " holds a control character, which a movie or playlist file cannot hold");
    }
}

std::string MovieText(const std::vector<Frame>& frames, const std::string& title) {
    std::int64_t total = 0;
    for (const Frame& f : frames) {
        if (f.duration_ms > kMaxInteger)
            throw Refusal("a frame would last " + std::to_string(f.duration_ms) + " ms; a movie file holds at most " +
                          std::to_string(kMaxInteger));
        // Each addend is within the limit by now, so 64 bits hold the sum of some four billion
        // frames.
        total += f.duration_ms;
    }
    if (total > kMaxInteger)
        throw Refusal("the movie would last " + std::to_string(total) + " ms; a movie file holds at most " +
                      std::to_string(kMaxInteger));
    std::string out;
    // A frame takes about 270 bytes.
    out.reserve(400 + frames.size() * 280);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<blm width=\"18\" height=\"8\" bits=\"1\" channels=\"1\">\n";
    out += "  <header>\n";
    out += "    <title>" + EscapedXml(title) + "</title>\n";
    out += "    <description/>\n";
    out += std::string("    <creator>") + kCreator + "</creator>\n";
    out += "    <author/>\n";
    out += "    <email/>\n";
    out += "    <loop/>\n";
    out += "    <duration>" + std::to_string(total) + "</duration>\n";
    out += "  </header>\n";
    for (const Frame& f : frames) {
        out += "  <frame duration=\"" + std::to_string(f.duration_ms) + "\">\n";
        AppendRows(out, f);
        out += "  </frame>\n";
    }
    out += "</blm>\n";
    return out;
}

}  // namespace moviemaker
