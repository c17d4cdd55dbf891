#include "DomLoading.h"

#include <algorithm>

#include "FileDecoding.h"
#include "runtime/Exceptions.h"
#include "runtime/Utf8Text.h"

namespace xml {
namespace {

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_comments;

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
        case pugi::status_no_document_element: return "Das Dokument enthält kein Wurzelelement";
        default: return "Das Dokument ist nicht wohlgeformt";
    }
}

// "%s%s%s: %d%s%s" of the failed-open text.
[[noreturn]] void ThrowOpenFailure(const std::string& reason, int line, const std::string& source) {
    throw runtime::EDOMParseError(reason + "\nLinie: " + std::to_string(line) + "\n" + source);
}

// Line number (from 1) of a byte offset into the decoded text, and the first
// 40 characters of that line.
[[noreturn]] void ThrowAt(const std::string& reason, const char* text, std::size_t size, std::size_t offset) {
    offset = std::min(offset, size);
    const char* end = text + size;
    const int line = 1 + static_cast<int>(std::count(text, text + offset, '\n'));
    const char* lineStart = text + offset;
    while (lineStart > text && lineStart[-1] != '\n') --lineStart;
    const char* lineEnd = std::find(lineStart, end, '\n');
    if (lineEnd > lineStart && lineEnd[-1] == '\r') --lineEnd;
    std::string source(lineStart, lineEnd);
    std::string first40;
    for (std::size_t k = 1; k <= 40; ++k) {
        const std::string c = runtime::CharacterAt(source, k);
        if (c.empty()) break;
        first40 += c;
    }
    ThrowOpenFailure(reason, line, first40);
}

// The parser works in place and changes the buffer, so the text for the
// failure report is decoded from the file once more.
[[noreturn]] void ThrowParseFailure(const std::string& fileName, const std::string& reason, std::size_t offset) {
    MallocBuffer text;
    DecodeFailure unused;
    ReadFileAsUtf8(fileName, text, unused);
    ThrowAt(reason, text.data.get(), text.data ? text.size : 0, offset);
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
    char* buffer = text.data.release();
    const pugi::xml_parse_result result =
        dom->doc.load_buffer_inplace_own(buffer, text.size, kParseFlags, pugi::encoding_utf8);
    if (!result) ThrowParseFailure(fileName, ParseReason(result.status), static_cast<std::size_t>(result.offset));
    // The parser accepts several top-level elements; a document has one root.
    const pugi::xml_node second = dom->doc.document_element().next_sibling();
    for (pugi::xml_node n = second; n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            ThrowParseFailure(fileName, "Nur ein Element der obersten Ebene ist in einem XML-Dokument zulässig",
                              static_cast<std::size_t>(n.offset_debug()));
    return dom;
}

DomPtr EmptyDom() { return std::make_shared<Dom>(); }

}  // namespace xml
