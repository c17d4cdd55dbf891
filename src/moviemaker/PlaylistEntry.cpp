#include "PlaylistEntry.h"

#include <iconv.h>

#include <pugixml.hpp>

#include "MovieText.h"
#include "Refusal.h"
#include "runtime/Exceptions.h"
#include "runtime/Utf8Text.h"
#include "xml/DomLoading.h"
#include "xml/FileDecoding.h"

namespace moviemaker {
namespace {

// Non-ASCII characters as character references, for files whose encoding
// may not hold them.
std::string AsciiWithReferences(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::string character = runtime::CharacterAt(utf8.substr(i, 4), 1);
        if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) out += character;
        else out += "&#" + std::to_string(static_cast<unsigned long>(runtime::LastCodePoint(character))) + ";";
        i += character.size();
    }
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the new entry goes in the decoded text: [start, end) is replaced by
// the entry (empty for an end tag, "/>" for a root written as an empty element).
struct Splice {
    std::size_t start = 0;
    std::size_t end = 0;
    bool emptyRoot = false;
    std::string rootName;
    std::string rootIndent;
    std::string indent;  // of the entry's own line; empty: all on one line
    std::string unit;    // what the entry's children are indented by more
    std::string newline;
    bool breakBefore = false;  // the entry starts a new line
};

// The indentation of the line the node starting at `lt` (its "<") stands on,
// when it stands first on its line: the white space since the line break.
bool LineIndent(const std::string& text, std::size_t lt, std::string& indent) {
    std::size_t i = lt;
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t')) --i;
    if (i == 0 || (text[i - 1] != '\n' && text[i - 1] != '\r')) return false;
    indent = text.substr(i, lt - i);
    return true;
}

Splice FindSplice(const std::string& text, const std::string& fileName) {
    pugi::xml_document doc;
    const unsigned flags =
        pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration | pugi::parse_doctype;
    if (!doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8))
        throw Refusal("the playlist '" + fileName + "' is not well-formed");
    const pugi::xml_node root = doc.document_element();
    const std::string rootName = root.name();
    if (rootName != "playlist" && rootName.substr(rootName.find(':') + 1) != "playlist")
        throw Refusal("the playlist '" + fileName + "' has the root <" + root.name() + ">, not <playlist>");
    // After the root's end only white space, comments and processing
    // instructions follow; the root ends before the first of those.
    std::size_t limit = text.size();
    if (const pugi::xml_node after = root.next_sibling())
        limit = text.rfind('<', static_cast<std::size_t>(after.offset_debug()));
    while (limit > 0 && IsBlank(text[limit - 1])) --limit;
    Splice s;
    s.rootName = root.name();
    const std::size_t gt = limit - 1;  // the root's closing ">"
    s.newline = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    if (text[gt - 1] == '/') {
        s.emptyRoot = true;
        s.start = gt - 1;
        s.end = gt + 1;
    } else {
        s.start = s.end = text.rfind("</", gt);
    }
    // Indented like the last element in the root; a root holding no element
    // gets one level more than its own line. A playlist on one line stays so.
    LineIndent(text, static_cast<std::size_t>(root.offset_debug()) - 1, s.rootIndent);
    std::string endIndent;
    const bool endOnOwnLine = !s.emptyRoot && LineIndent(text, s.start, endIndent);
    pugi::xml_node last = root.last_child();
    while (last && last.type() != pugi::node_element) last = last.previous_sibling();
    if (last) {
        if (!LineIndent(text, static_cast<std::size_t>(last.offset_debug()) - 1, s.indent)) return s;
        s.unit = s.indent.size() > s.rootIndent.size() ? s.indent.substr(s.rootIndent.size()) : "  ";
    } else {
        if (!s.emptyRoot && !endOnOwnLine) return s;
        s.unit = "  ";
        s.indent = s.rootIndent + s.unit;
    }
    // The entry takes the end tag's line, and the end tag keeps its indent;
    // an end tag after other markup on its line moves to a line of its own.
    if (endOnOwnLine) s.start = s.end = s.start - endIndent.size();
    else if (!s.emptyRoot) s.breakBefore = true;
    return s;
}

std::string EntryText(const PlaylistEntry& e, const Splice& s, bool ascii) {
    const auto value = [&](const std::string& v) { return ascii ? AsciiWithReferences(EscapedXml(v)) : EscapedXml(v); };
    const bool lines = !s.indent.empty() || !s.unit.empty();
    const std::string nl = lines ? s.newline : "";
    const std::string inner = lines ? s.indent + s.unit : "";
    const std::string outer = lines ? s.indent : "";
    std::string out = (s.breakBefore ? nl : "") + outer + "<ani>" + nl;
    out += inner + "<name>" + value(e.name) + "</name>" + nl;
    out += inner + "<filename>" + value(e.filename) + "</filename>" + nl;
    out += inner + "<path>" + value(e.path) + "</path>" + nl;
    out += inner + "<replay>" + std::to_string(e.replay) + "</replay>" + nl;
    out += outer + "</ani>" + nl;
    return out;
}

// `original` (the file's bytes, decoded as `text`) with the entry spliced
// in. The part before the cut must come out of the encoding exactly as it
// stands, so the bytes around the entry are the file's own.
std::string Appended(const std::string& original, const std::string& text, const PlaylistEntry& entry,
                     const std::string& fileName) {
    // A text the file cannot hold would make the whole playlist unreadable.
    CheckXmlText(entry.name, "the entry's name");
    CheckXmlText(entry.path, "the movie's path in the playlist");
    CheckXmlText(entry.filename, "the movie's file name");
    const Splice s = FindSplice(text, fileName);
    const xml::TextEncoding encoding = xml::EncodingOf(original);
    const bool utf8 = encoding.name == "UTF-8";
    const std::string head = Encoded(text.substr(0, s.start), encoding.name, fileName);
    const std::string cut = Encoded(text.substr(s.start, s.end - s.start), encoding.name, fileName);
    const std::size_t at = encoding.markBytes + head.size();
    if (original.compare(encoding.markBytes, head.size(), head) != 0 || original.compare(at, cut.size(), cut) != 0)
        throw Refusal("the playlist '" + fileName + "' would not keep its bytes in its encoding " + encoding.name);
    std::string inserted = EntryText(entry, s, !utf8);
    if (s.emptyRoot) inserted = ">" + s.newline + inserted + s.rootIndent + "</" + s.rootName + ">";
    return original.substr(0, at) + Encoded(inserted, encoding.name, fileName) + original.substr(at + cut.size());
}

}  // namespace

std::string Encoded(const std::string& utf8, const std::string& encoding, const std::string& fileName) {
    if (encoding == "UTF-8") return utf8;
    iconv_t cd = iconv_open(encoding.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Refusal("cannot write the playlist '" + fileName + "' in its encoding " + encoding);
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1))
        throw Refusal("cannot write the playlist '" + fileName + "' in its encoding " + encoding);
    out.resize(out.size() - outLeft);
    return out;
}

std::string WithEntryAppended(const std::string& fileName, const PlaylistEntry& entry) {
    // The player's own reader decides whether the file is fit to be played.
    try {
        xml::LoadDom(fileName);
    } catch (const runtime::Exception& failure) {
        std::string why = failure.Message();
        for (char& c : why)
            if (c == '\n') c = ' ';
        throw Refusal("the playlist '" + fileName + "' cannot be read: " + why);
    }
    // The file's own bytes, and the same bytes decoded.
    xml::MallocBuffer text;
    xml::DecodeFailure failure;
    if (!xml::ReadFileBytes(fileName, text, failure))
        throw Refusal("the playlist '" + fileName + "' cannot be read: " + failure.reason);
    const std::string original(text.data.get(), text.size);
    if (!xml::DecodeAsUtf8(text, failure))
        throw Refusal("the playlist '" + fileName + "' cannot be read: " + failure.reason);
    return Appended(original, std::string(text.data.get(), text.size), entry, fileName);
}

std::string NewPlaylist(const std::string& name, const PlaylistEntry& entry) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<playlist>\n"
        "  <header>\n"
        "    <name>" +
        EscapedXml(name) +
        "</name>\n"
        "    <date/>\n"
        "    <replay/>\n"
        "    <shuffle/>\n"
        "    <repeat>0</repeat>\n"
        "  </header>\n"
        "</playlist>\n";
    return Appended(text, text, entry, "");
}

}  // namespace moviemaker
