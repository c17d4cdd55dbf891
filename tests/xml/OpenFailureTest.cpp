/*
 * Runs one table of inputs that cannot be opened through TXMLDocument::LoadFile and compares the
 * complete failure text. Each row carries a maker function, which puts a file, folder or FIFO into
 * a temporary folder, or points at a stored data file, and returns the name to open. The loop
 * gives every row a new folder and a new document, so nothing carries over from one row to the
 * next. After the failure it checks that the document is inactive and that AfterOpen did not run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/Failure.h"
#include "support/TempFolder.h"
#include "xml/FileDecoding.h"
#include "xml/XMLDocument.h"

namespace xml {
namespace {

using testsupport::FailureOf;
using testsupport::TempFolder;

// Counts pieces, not characters: Repeat("0123456789", 5) gives 50 characters, and Repeat("ä", 50)
// gives 50 characters in 100 bytes of UTF-8. Zero times gives an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::string DataFile(const std::string& name) { return std::string(TEST_DATA_DIR) + "/encodings/" + name; }

// The maker is a function and not a ready name because the folder exists only once the loop has
// reached the row.
struct FailureRow {
    const char* name;
    // Makes the thing to open inside the folder and returns its name.
    std::function<std::string(TempFolder&)> make;
    std::string message;  // "<reason>\nLinie: <n>\n<first 40 characters of line n>"
};

// The bytes go in as a std::string, so a NUL can be part of them. A plain literal would end at its
// first NUL; rows with a NUL therefore build the string with an explicit length, such as 8 for
// <r>, NUL, </r>.
std::function<std::string(TempFolder&)> FileHolding(const std::string& bytes) {
    // Captured by value: the returned function runs long after the argument, often a temporary, is
    // gone.
    return [bytes](TempFolder& folder) { return folder.Write("f.xml", bytes); };
}

// A file of `size` bytes that takes no room on disk: a hole, read as zeros.
std::function<std::string(TempFolder&)> SparseFile(std::uintmax_t size) {
    return [size](TempFolder& folder) {
        // resize_file works only on a file that exists, so an empty one is written first and then
        // stretched.
        const std::string name = folder.Write("f.xml", "");
        std::filesystem::resize_file(name, size);
        return name;
    };
}

// Ignores the folder and hands out the stored file's own path, so that file is opened where it
// lies and not as a copy.
std::function<std::string(TempFolder&)> Data(const std::string& name) {
    return [name](TempFolder&) { return DataFile(name); };
}

// A failed open names the reason, the line (of the file as it is, whatever
// its encoding or line breaks) and that line's first 40 characters, and
// leaves the document closed.
TEST(TXMLDocument, FailedOpenTellsReasonLineAndSource) {
    const std::string notFound = "Das System kann die angegebene Datei nicht finden\nLinie: 0\n";
    // An end tag without its start tag, a wrong end tag and an element still open at the end of
    // the file all share this reason.
    const std::string mismatch = "Das End-Tag passt nicht zum Start-Tag";
    const std::string badCharacter = "Ungültiges Zeichen im Text";
    // The cut counts characters, not bytes: <a> takes 3, which leaves 37 of the 50 digits or of
    // the 50 two-byte ä. A line of 3 + 33 + 4 = 40 stays whole. 4294967306 is 2^32 + 10, so a
    // 32-bit sum would wrap to 10, a legal line break, and miss the fault. In the same way 4 GiB +
    // 1 cut to 32 bits is a size of 1, far below the limit. Where a file has two faults, the row
    // expects the one that comes first in the file, whichever kind it is.
    const std::vector<FailureRow> rows = {
        {"missing file", [](TempFolder& f) { return f.File("missing.xml"); }, notFound},
        {"missing folder", [](TempFolder& f) { return f.File("nowhere/missing.xml"); }, notFound},
        {"file used as a folder",
         [](TempFolder& f) { return f.Write("f.xml", "<r/>") + "/x.xml"; }, notFound},
        {"a folder",
         [](TempFolder& f) { std::filesystem::create_directory(f.File("d.xml")); return f.File("d.xml"); },
         "Zugriff verweigert (die Datei ist ein Verzeichnis)\nLinie: 0\n"},
        {"a FIFO, without blocking on it",
         [](TempFolder& f) { ::mkfifo(f.File("p.xml").c_str(), 0600); return f.File("p.xml"); },
         "Die Datei ist keine reguläre Datei\nLinie: 0\n"},
        {"a file just over the size limit", SparseFile(kMaxFileBytes + 1), "Die Datei ist zu groß\nLinie: 0\n"},
        // A 32-bit system with 32-bit file offsets cannot even open these.
        {"a file over 2 GiB", SparseFile(3ull << 30), "Die Datei ist zu groß\nLinie: 0\n"},
        {"a file over 4 GiB", SparseFile((4ull << 30) + 1), "Die Datei ist zu groß\nLinie: 0\n"},
        {"empty file", FileHolding(""), "Das Dokument enthält kein Wurzelelement\nLinie: 1\n"},
        {"only a comment", FileHolding("<!--c-->\n"), "Das Dokument enthält kein Wurzelelement\nLinie: 1\n<!--c-->"},
        {"end tag mismatch on line 3", FileHolding("<r>\n<a>\n</b>\n</r>\n"), mismatch + "\nLinie: 3\n</b>"},
        {"CRLF line breaks", FileHolding("<r>\r\n<a>\r\n</b>\r\n</r>\r\n"), mismatch + "\nLinie: 3\n</b>"},
        {"CR line breaks", FileHolding("<r>\r<a>\r</b>\r</r>\r"), mismatch + "\nLinie: 3\n</b>"},
        {"root left open at the end", FileHolding("<r>\n<a/>\n"), mismatch + "\nLinie: 2\n<a/>"},
        {"long line cut to 40 characters",
         FileHolding("<r>\n<a>" + Repeat("0123456789", 5) + "</b>\n</r>"),
         mismatch + "\nLinie: 2\n<a>0123456789012345678901234567890123456"},
        {"line of exactly 40 characters kept whole",
         FileHolding("<r>\n<a>" + Repeat("x", 33) + "</b>\n</r>"), mismatch + "\nLinie: 2\n<a>" + Repeat("x", 33) + "</b>"},
        {"multibyte characters count as one",
         FileHolding("<r>\n<a>" + Repeat("ä", 50) + "</b>\n</r>"), mismatch + "\nLinie: 2\n<a>" + Repeat("ä", 37)},
        {"two root elements", FileHolding("<r/>\n<s/>\n"),
         "Nur ein Element der obersten Ebene ist in einem XML-Dokument zulässig\nLinie: 2\n<s/>"},
        {"text after the root", FileHolding("<r/>\n\n  junk\n"),
         "Ungültig auf der obersten Ebene des Dokuments\nLinie: 3\n  junk"},
        {"text before the root", FileHolding("junk<r/>"),
         "Ungültig auf der obersten Ebene des Dokuments\nLinie: 1\njunk<r/>"},
        {"invalid UTF-8 byte", FileHolding("<r>\n<a>x\xFFy</a>\n</r>"), badCharacter + "\nLinie: 2\n<a>x\uFFFDy</a>"},
        {"NUL byte", FileHolding(std::string("<r>\0</r>", 8)), badCharacter + "\nLinie: 1\n<r>\uFFFD</r>"},
        {"reference to NUL cutting a value short", FileHolding("<r>\n<a d=\"3&#0;00\"/>\n</r>"),
         badCharacter + "\nLinie: 2\n<a d=\"3&#0;00\"/>"},
        {"reference to a control character", FileHolding("<r>&#1;</r>"), badCharacter + "\nLinie: 1\n<r>&#1;</r>"},
        {"reference to a surrogate", FileHolding("<r>\n\n<a>&#xD800;</a></r>"),
         badCharacter + "\nLinie: 3\n<a>&#xD800;</a></r>"},
        {"reference to U+FFFE", FileHolding("<r>&#xFFFE;</r>"), badCharacter + "\nLinie: 1\n<r>&#xFFFE;</r>"},
        {"reference beyond Unicode", FileHolding("<r>&#x110000;</r>"), badCharacter + "\nLinie: 1\n<r>&#x110000;</r>"},
        {"reference that wraps around 32 bits to a line break", FileHolding("<r>&#4294967306;</r>"),
         badCharacter + "\nLinie: 1\n<r>&#4294967306;</r>"},
        {"a reference after sections holding references, and after markup that is none",
         FileHolding("<!DOCTYPE r><r><!--&#0;--><?pi &#1;?><a><![CDATA[&#0;]]></a>\n<b c=\"&#9;\">&#2;</b></r>"),
         badCharacter + "\nLinie: 2\n<b c=\"&#9;\">&#2;</b></r>"},
        {"a bad reference after a syntax error: the first fault counts",
         FileHolding("<r>\n</b>\n&#0;\n</r>"), mismatch + "\nLinie: 2\n</b>"},
        {"NUL byte before an invalid one", FileHolding(std::string("<r>\n<a>\0</a>\n<b>\xFF</b></r>", 25)),
         badCharacter + "\nLinie: 2\n<a>\uFFFD</a>"},
        {"invalid byte before a NUL byte", FileHolding(std::string("<r>\n<a>\xFF</a>\n<b>\0</b></r>", 25)),
         badCharacter + "\nLinie: 2\n<a>\uFFFD</a>"},
        {"unknown declared encoding", FileHolding("<?xml version=\"1.0\" encoding=\"x-unknown\"?>\n<r/>"),
         "Die Codierung 'x-unknown' wird nicht unterstützt\nLinie: 1\n<?xml version=\"1.0\" encoding=\"x-unknown\""},
        {"UTF-16 declared without byte-order mark in 8-bit text",
         FileHolding("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>"),
         "Wechsel von der aktuellen Codierung zur angegebenen Codierung wird nicht unterstützt\nLinie: 1\n"
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?><"},
        {"windows-1252 end tag mismatch on line 3", Data("windows-1252-mismatch-line3.xml"),
         mismatch + "\nLinie: 3\n<u>€ä</v>"},
        {"windows-1252 undefined byte on line 3", Data("windows-1252-undefined-byte-line3.xml"),
         badCharacter + "\nLinie: 3\n<u>a"},
        {"UTF-16LE end tag mismatch on line 3", Data("utf16le-mismatch-line3.xml"), mismatch + "\nLinie: 3\n<u>€</v>"},
        {"UTF-16BE cut inside a character", Data("utf16be-odd-length.xml"), badCharacter + "\nLinie: 3\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the document, so the folder is destroyed after it.
        TempFolder folder;
        // Made outside FailureOf, so an exception while preparing the input is not taken for the
        // failure of the open.
        const std::string name = row.make(folder);
        TXMLDocument document;
        int opens = 0;
        // Must be set before LoadFile, or a wrongly reported open would go uncounted.
        document.AfterOpen = [&] { ++opens; };
        // The whole text is compared, class name included, so a row also fails when only the line
        // number or the quoted source is off.
        EXPECT_EQ(FailureOf([&] { document.LoadFile(name); }), "EDOMParseError: " + row.message);
        EXPECT_FALSE(document.Active());
        EXPECT_EQ(opens, 0);
    }
}

}  // namespace
}  // namespace xml
