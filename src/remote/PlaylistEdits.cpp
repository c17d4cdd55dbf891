/*
 * Lists, removes and reorders playlist entries by cutting the text itself instead of writing out a
 * parsed tree. Each of the three public functions decodes the file to UTF-8 and parses that text;
 * the two edits then use the tree only to find where each <ani> starts and ends. They join the
 * pieces into a new text, and Reencoded turns it back into the file's encoding. The offsets hold
 * only for the very text that was parsed, so text and tree must come from the same Decoded.
 */
#include "PlaylistEdits.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

#include "moviemaker/PlaylistEntry.h"
#include "moviemaker/Refusal.h"
#include "xml/FileDecoding.h"

namespace remote {
namespace {

using moviemaker::Refusal;

struct Decoded {
    std::string bytes;  // the file's own
    std::string text;   // as UTF-8, without a byte-order mark
    xml::TextEncoding encoding;
};

Decoded Decode(const std::string& bytes) {
    Decoded decoded{bytes, {}, xml::EncodingOf(bytes)};
    xml::MallocBuffer buffer;
    // One byte more than needed, since malloc(0) may return null and an empty file would then be
    // refused as too large.
    buffer.data.reset(static_cast<char*>(std::malloc(bytes.size() + 1)));
    if (!buffer.data) throw Refusal("the playlist is too large");
    std::memcpy(buffer.data.get(), bytes.data(), bytes.size());
    buffer.size = bytes.size();
    xml::DecodeFailure failure;
    if (!xml::DecodeAsUtf8(buffer, failure)) throw Refusal("the playlist cannot be read: " + failure.reason);
    decoded.text.assign(buffer.data.get(), buffer.size);
    return decoded;
}

// The file's bytes for the edited `text`. Edits only move or drop whole
// pieces of the text, so when the whole text comes out of the encoding as
// the file's bytes, every piece keeps its bytes too.
std::string Reencoded(const Decoded& decoded, const std::string& text) {
    const std::string mark = decoded.bytes.substr(0, decoded.encoding.markBytes);
    if (moviemaker::Encoded(decoded.text, decoded.encoding.name, "playlist.xml") != decoded.bytes.substr(mark.size()))
        throw Refusal("the playlist would not keep its bytes in its encoding " + decoded.encoding.name);
    return mark + moviemaker::Encoded(text, decoded.encoding.name, "playlist.xml");
}

// Whether the element's local name is `local`, as the player's views match names.
bool Named(const pugi::xml_node& node, const std::string& local) {
    // Without a colon, find gives npos and npos + 1 wraps to 0, so the whole name is compared;
    // "x:ani" gives "ani".
    const std::string name = node.name();
    return node.type() == pugi::node_element && name.substr(name.find(':') + 1) == local;
}

bool IsRoot(const pugi::xml_node& root) { return Named(root, "playlist"); }

void Parse(pugi::xml_document& doc, const std::string& text) {
    // Comments and processing instructions must become nodes, because EntrySpans ends an entry at
    // the next node. Left out, a comment after an entry would be cut or moved along with it.
    const unsigned flags = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;
    if (!doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8))
        throw Refusal("the playlist is not well-formed");
    if (!IsRoot(doc.document_element()))
        throw Refusal(std::string("the playlist's root is <") + doc.document_element().name() + ">, not <playlist>");
}

// Where a node's markup starts in the text.
std::size_t NodeStart(const pugi::xml_node& node) {
    // pugixml's offset points past the opening characters: for an <ani> that starts at 17 it is
    // 18.
    const auto at = static_cast<std::size_t>(node.offset_debug());
    switch (node.type()) {
        case pugi::node_element: return at - 1;  // "<name"
        case pugi::node_comment: return at - 4;  // "<!--"
        case pugi::node_cdata: return at - 9;    // "<![CDATA["
        case pugi::node_pi: return at - 2;       // "<?"
        default: return at;                      // text
    }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Span {
    std::size_t start = 0, end = 0;
};

// The entries' markup: from each <ani> to the node after it (or the root's
// end tag), white space after it left out.
std::vector<Span> EntrySpans(const std::string& text, const pugi::xml_node& root) {
    std::vector<Span> spans;
    const pugi::xml_node after = root.next_sibling();
    // The search starts at the node after the root, if there is one, so a "</" inside a trailing
    // comment is not taken for the root's end tag.
    const std::size_t rootEnd = text.rfind("</", after ? NodeStart(after) : text.size());
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (!Named(child, "ani")) continue;
        const pugi::xml_node next = child.next_sibling();
        std::size_t end = next ? NodeStart(next) : rootEnd;
        while (end > 0 && IsBlank(text[end - 1])) --end;
        // The end is exclusive: in <playlist><ani/> <ani/></playlist> the spans are 10 to 16 and
        // 17 to 23.
        spans.push_back({NodeStart(child), end});
    }
    return spans;
}

std::string ElementText(const pugi::xml_node& parent, const char* name) { return parent.child(name).text().get(); }

}  // namespace

ListedPlaylist ListPlaylist(const std::string& bytes) {
    const Decoded decoded = Decode(bytes);
    pugi::xml_document doc;
    Parse(doc, decoded.text);
    const pugi::xml_node root = doc.document_element();
    ListedPlaylist listed{ElementText(root.child("header"), "name"), {}};
    for (const pugi::xml_node ani : root.children()) {
        // Entries are counted as in EntrySpans, so a place in this list is the index the edits
        // take.
        if (!Named(ani, "ani")) continue;
        listed.entries.push_back({ElementText(ani, "name"), ElementText(ani, "path"), ElementText(ani, "replay")});
    }
    return listed;
}

std::string WithoutEntry(const std::string& bytes, std::int32_t index) {
    const Decoded decoded = Decode(bytes);
    pugi::xml_document doc;
    Parse(doc, decoded.text);
    const std::vector<Span> spans = EntrySpans(decoded.text, doc.document_element());
    if (index < 0 || static_cast<std::size_t>(index) >= spans.size())
        throw Refusal("the playlist has no entry " + std::to_string(index));
    const std::string& text = decoded.text;
    Span cut = spans[static_cast<std::size_t>(index)];
    // An entry on lines of its own takes them along.
    std::size_t lineStart = cut.start;
    while (lineStart > 0 && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t')) --lineStart;
    std::size_t lineEnd = cut.end;
    while (lineEnd < text.size() && (text[lineEnd] == ' ' || text[lineEnd] == '\t')) ++lineEnd;
    // Take the letter a, a newline, two spaces, <ani/> and a newline: the entry spans 4 to 10, the
    // cut 2 to 11, and the letter with its newline stays. An entry that shares its line loses only
    // its own markup.
    const bool ownLines = (lineStart == 0 || text[lineStart - 1] == '\n') &&
                          (lineEnd == text.size() || text[lineEnd] == '\n' || text[lineEnd] == '\r');
    if (ownLines) {
        cut.start = lineStart;
        cut.end = lineEnd;
        if (cut.end < text.size() && text[cut.end] == '\r') ++cut.end;
        if (cut.end < text.size() && text[cut.end] == '\n') ++cut.end;
    }
    return Reencoded(decoded, text.substr(0, cut.start) + text.substr(cut.end));
}

std::string WithEntriesInOrder(const std::string& bytes, const std::vector<std::int32_t>& order) {
    const Decoded decoded = Decode(bytes);
    pugi::xml_document doc;
    Parse(doc, decoded.text);
    const std::vector<Span> spans = EntrySpans(decoded.text, doc.document_element());
    std::vector<std::int32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, a valid order reads 0, 1, 2 and so on; {0, 0, 2} fails at the second place. The
    // check must come before the loop that builds the text, which uses the numbers as indexes
    // unchecked.
    bool permutation = sorted.size() == spans.size();
    for (std::size_t i = 0; permutation && i < sorted.size(); ++i)
        permutation = sorted[i] == static_cast<std::int32_t>(i);
    if (!permutation)
        throw Refusal("the order must name each of the playlist's " + std::to_string(spans.size()) + " entries once");
    const std::string& text = decoded.text;
    std::string out;
    std::size_t at = 0;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const Span& from = spans[static_cast<std::size_t>(order[k])];
        // The text between entries keeps its place while the entries move: A x B y C with order
        // {2, 0, 1} becomes C x A y B.
        out += text.substr(at, spans[k].start - at);
        out += text.substr(from.start, from.end - from.start);
        at = spans[k].end;
    }
    out += text.substr(at);
    return Reencoded(decoded, out);
}

}  // namespace remote
