#include "DomLoading.h"

#include <algorithm>

#include "CharacterReferences.h"
#include "FileDecoding.h"
#include "runtime/Exceptions.h"
#include "runtime/Utf8Text.h"

namespace xml {
namespace {

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_comments | pugi::parse_fragment;

std::string ParseReason(pugi::xml_parse_status status) {
    switch (status) {
        case pugi::status_out_of_memory: return "Nicht genügend Arbeitsspeicher";
        case pugi::status_unrecognized_tag: return "Ein Tag ist nicht erkennbar";
        case pugi::status_bad_pi: return "Fehlerhafte Verarbeitungsanweisung oder XML-Deklaration";
        case pugi::status_bad_comment: return "Fehlerhafter Kommentar";
        case pugi::status_bad_cdata: return "Fehlerhafter CDATA-Abschnitt";
        case pugi::status_bad_doctype: return "Fehlerhafte Dokumenttypdeklaration";
        case pugi::status_bad_pcdata: return "Fehlerhafter Textinhalt";
        case pugi::status_bad_start_element: return "Fehlerhaftes Start-Tag";
        case pugi::status_bad_attribute: return "Fehlerhaftes Attribut";
        case pugi::status_bad_end_element: return "Fehlerhaftes End-Tag";
        case pugi::status_end_element_mismatch: return "Das End-Tag passt nicht zum Start-Tag";
        default: return "Das Dokument ist nicht wohlgeformt";
    }
}

// The failed-open message: the reason, "Linie: <n>" and the source text of
// that line, each on a line of its own (line 0 and no source when the file
// could not be read at all).
[[noreturn]] void ThrowOpenFailure(const std::string& reason, int line, const std::string& source) {
    throw runtime::EDOMParseError(reason + "\nLinie: " + std::to_string(line) + "\n" + source);
}

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// Line number (from 1) of a byte offset into the decoded text, and the first
// 40 characters of that line. Lines end at LF, CRLF or a lone CR, as XML
// reads them. A byte that is no character (the reason the file failed, may
// be) shows as U+FFFD, so the message itself is always valid text.
[[noreturn]] void ThrowAt(const std::string& reason, const char* text, std::size_t size, std::size_t offset) {
    offset = std::min(offset, size);
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == size || text[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    // 40 characters take at most 160 bytes, however long the line is.
    std::size_t lineEnd = lineStart;
    while (lineEnd < size && lineEnd - lineStart < 160 && !IsLineBreak(text[lineEnd])) ++lineEnd;
    const std::string source(text + lineStart, text + lineEnd);
    std::string first40;
    for (std::size_t k = 1; k <= 40; ++k) {
        const std::string c = runtime::CharacterAt(source, k);
        if (c.empty()) break;
        const bool noCharacter = c.size() == 1 && (c[0] == '\0' || static_cast<unsigned char>(c[0]) >= 0x80);
        first40 += noCharacter ? "\xEF\xBF\xBD" : c;
    }
    ThrowOpenFailure(reason, line, first40);
}

// The parser works in place and changes the buffer, so the text for the
// failure report is decoded from the file once more. `atText` moves the
// offset on to the first character that is not white space.
[[noreturn]] void ThrowParseFailure(const std::string& fileName, const std::string& reason, std::size_t offset,
                                    bool atText = false) {
    MallocBuffer text;
    DecodeFailure unused;
    ReadFileAsUtf8(fileName, text, unused);
    const char* data = text.data.get();
    const std::size_t size = data ? text.size : 0;
    while (atText && offset < size && (data[offset] == ' ' || data[offset] == '\t' || IsLineBreak(data[offset])))
        ++offset;
    ThrowAt(reason, data, size, offset);
}

// Fragment parsing keeps what stands beside the root instead of skipping it
// silently, so the rules of a document's top level are checked here: no text
// and exactly one element.
void CheckTopLevel(const std::string& fileName, const pugi::xml_document& doc, std::size_t size) {
    pugi::xml_node root;
    for (pugi::xml_node n : doc.children()) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            ThrowParseFailure(fileName, "Ungültig auf der obersten Ebene des Dokuments",
                              static_cast<std::size_t>(n.offset_debug()), true);
        if (n.type() != pugi::node_element) continue;
        if (root)
            ThrowParseFailure(fileName, "Nur ein Element der obersten Ebene ist in einem XML-Dokument zulässig",
                              static_cast<std::size_t>(n.offset_debug()));
        root = n;
    }
    // Reported at the last character, as the parser reports a file that ends too early.
    if (!root) ThrowParseFailure(fileName, "Das Dokument enthält kein Wurzelelement", size > 0 ? size - 1 : 0);
}

}  // namespace

DomPtr LoadDom(const std::string& fileName) {
    MallocBuffer text;
    DecodeFailure failure;
    if (!ReadFileAsUtf8(fileName, text, failure)) {
        if (!failure.hasPosition) ThrowOpenFailure(failure.reason, 0, "");
        ThrowAt(failure.reason, text.data.get(), text.data ? text.size : 0, failure.offset);
    }
    auto dom = std::make_shared<Dom>();
    const std::size_t size = text.size;
    // Looked for before the parser changes the text in place; reported after
    // it, so that of two faults the first in the file is the one named.
    const auto badReference = FindForbiddenCharacterReference({text.data.get(), size});
    // The terminating NUL is handed over as part of the buffer: in place, the
    // parser sacrifices the buffer's last byte, which must not be text after
    // the root.
    text.data.get()[size] = '\0';
    const pugi::xml_parse_result result =
        dom->doc.load_buffer_inplace_own(text.data.release(), size + 1, kParseFlags, pugi::encoding_utf8);
    if (!result && !(badReference && *badReference < static_cast<std::size_t>(result.offset)))
        ThrowParseFailure(fileName, ParseReason(result.status), static_cast<std::size_t>(result.offset));
    if (badReference) ThrowParseFailure(fileName, runtime::kInvalidCharacter, *badReference);
    CheckTopLevel(fileName, dom->doc, size);
    return dom;
}

DomPtr EmptyDom() { return std::make_shared<Dom>(); }

}  // namespace xml
