/*
 * Opens small documents and checks what the parser made of them: which nodes stay in memory, how
 * the text of an element reads, whether files named in a DOCTYPE leave a trace, and how stored
 * bytes become UTF-8. The first two tests read <a> under <r> through one helper that returns
 * either the text or the failure, so a single expected string covers both outcomes. The encoding
 * test reads the root <t> directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/DocumentProbe.h"
#include "support/Failure.h"
#include "support/OpenedDocument.h"
#include "support/TempFolder.h"
#include "xml/XMLDocument.h"

namespace xml {
namespace {

using testsupport::InMemory;
using testsupport::OpenedDocument;
using testsupport::OutcomeOf;
using testsupport::TempFolder;

// The text of <a> under the root <r>, or the failure reading it.
std::string TextOfA(TXMLDocument& document) {
    // Lookup and read both happen inside OutcomeOf, so a failure in either comes back as "<class>:
    // <message>". ChildNode may create a child that is not there, so this is no pure read for a
    // document without <a>.
    return OutcomeOf([&] { return document.GetDocBinding("r", ViewOf<TXMLNode>())->ChildNode("a")->GetText(); });
}

// What the parser keeps as nodes, and how an element's text reads from them.
TEST(TXMLDocument, ParsingKeepsCommentsAndCdataAndDropsWhitespaceOnlyText) {
    // Text reads only from an element that is empty or has one text or CDATA node as its single
    // child. <a/> gives an empty string, while a lone comment, or x and y split by a comment,
    // gives this failure.
    const std::string notSingleText = "EXMLDocError: Element enthält keinen einzelnen Textknoten";
    // A dropped node shows as a difference between file and inMemory: the blanks between <r> and
    // <a> vanish, and so do the processing instruction, the declaration and the DOCTYPE. The edge
    // row takes the last character before the surrogates, U+D7FF, and the first after them,
    // U+E000, up to U+10FFFF, written as their UTF-8 bytes.
    const struct {
        const char* name;
        std::string file;
        std::string inMemory;  // right after the open
        std::string textOfA;
    } rows[] = {
        {"whitespace-only text is dropped", "<r>\n  <a> \t\r\n </a>\n</r>\n", "<r><a/></r>", ""},
        {"other text keeps its blanks", "<r><a>  x y  </a></r>", "<r><a>  x y  </a></r>", "  x y  "},
        {"line breaks in text read as LF", "<r><a>x\r\ny\rz</a></r>", "<r><a>x\ny\nz</a></r>", "x\ny\nz"},
        {"escapes and character references decoded", "<r><a>&lt;&amp;&#228;&#x20AC;</a></r>",
         "<r><a>&lt;&amp;ä€</a></r>", "<&ä€"},
        {"references to the characters at the edges of the allowed ranges",
         "<r><a>&#9;&#xA;&#x20;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;</a></r>",
         "<r><a>\t\n \xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF</a></r>",
         "\t\n \xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"no references in comments, CDATA and processing instructions",
         "<r><!--&#0;--><?pi &#1;?><a><![CDATA[&#0;&#xD800;]]></a></r>",
         "<r><!--&#0;--><a><![CDATA[&#0;&#xD800;]]></a></r>", "&#0;&#xD800;"},
        {"CDATA is kept and reads as text", "<r><a><![CDATA[<b>&]]></a></r>", "<r><a><![CDATA[<b>&]]></a></r>",
         "<b>&"},
        {"whitespace-only CDATA is kept", "<r><a><![CDATA[ ]]></a></r>", "<r><a><![CDATA[ ]]></a></r>", " "},
        {"a comment is kept as a node", "<r><a><!-- c --></a></r>", "<r><a><!-- c --></a></r>", notSingleText},
        {"text split by a comment", "<r><a>x<!--c-->y</a></r>", "<r><a>x<!--c-->y</a></r>", notSingleText},
        {"text next to CDATA", "<r><a>x<![CDATA[y]]></a></r>", "<r><a>x<![CDATA[y]]></a></r>", notSingleText},
        {"a child element", "<r><a><b/></a></r>", "<r><a><b/></a></r>", notSingleText},
        {"comments around the root stay", "<!--1--><r><a>t</a></r><!--2-->", "<!--1--><r><a>t</a></r><!--2-->", "t"},
        {"declaration and DOCTYPE are no root", "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r><a>t</a></r>",
         "<r><a>t</a></r>", "t"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document(row.file);
        // Compared before the text is read, so the lookup of <a> cannot have touched what is
        // compared.
        EXPECT_EQ(InMemory(document, "r"), row.inMemory);
        EXPECT_EQ(TextOfA(document), row.textOfA);
    }
}

// A DOCTYPE may point at files; the parser reads none of them.
TEST(TXMLDocument, ParsingReadsNoExternalEntityOrDtd) {
    // Three routes to the same word: the entity names the text file itself, the DOCTYPE names a
    // DTD declaring the entity, or a parameter entity pulls that DTD in.
    const struct {
        const char* name;
        std::string file;
    } rows[] = {
        {"external entity", "<!DOCTYPE r [<!ENTITY ext SYSTEM \"marker.txt\">]>\n<r><a>&ext;</a></r>"},
        {"external DTD declaring the entity", "<!DOCTYPE r SYSTEM \"marker.dtd\">\n<r><a>&ext;</a></r>"},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"marker.dtd\"> %p;]>\n<r><a>&ext;</a></r>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        // Both targets really exist beside the document. Without them the word could not turn up
        // even if the parser did follow the names, and the test would prove nothing.
        folder.Write("marker.txt", "MARKER");
        folder.Write("marker.dtd", "<!ENTITY ext \"MARKER\">");
        folder.Enter();
        TXMLDocument document;
        // Not wrapped in OutcomeOf: the open has to succeed despite the unresolved entity, and an
        // exception here fails the test.
        document.LoadFile(folder.Write("f.xml", row.file));
        // Only the absence of the word is required; what &ext; reads as is left open. The second
        // TextOfA runs only when the check fails.
        EXPECT_EQ(TextOfA(document).find("MARKER"), std::string::npos) << TextOfA(document);
        EXPECT_EQ(InMemory(document, "r").find("MARKER"), std::string::npos);
    }
}

// The encoding comes from the byte-order mark, else from the declaration;
// text always reads as UTF-8.
TEST(TXMLDocument, ParsingDecodesMarkedAndDeclaredEncodings) {
    const auto data = [](const std::string& name) { return std::string(TEST_DATA_DIR) + "/encodings/" + name; };
    const struct {
        const char* name;
        std::string file;  // empty: write `bytes`
        std::string bytes;
        // The same text has different bytes in each file: ä€ is C3 A4 E2 82 AC in UTF-8 but E4 00
        // AC 20 in UTF-16LE. ISO-8859-1 has no euro sign, so its row uses other letters.
        std::string text;
    } rows[] = {
        {"UTF-8 without mark or declaration", "", "<t>ä€</t>", "ä€"},
        {"UTF-8 declared in lower case", "", "<?xml version=\"1.0\" encoding=\"utf-8\"?><t>ä€</t>", "ä€"},
        {"UTF-8 with byte-order mark", data("utf8-bom.xml"), "", "ä€"},
        {"UTF-16LE with byte-order mark", data("utf16le-bom.xml"), "", "ä€"},
        {"UTF-16BE with byte-order mark", data("utf16be-bom.xml"), "", "ä€"},
        {"UTF-16LE declared without mark", data("utf16le-declared.xml"), "", "ä€"},
        {"ISO-8859-1 declared", data("iso-8859-1.xml"), "", "äüß"},
        {"windows-1252 declared", data("windows-1252.xml"), "", "€ ä"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        TXMLDocument document;
        // The temporary folder is used only by rows that bring their own bytes; the others open
        // the stored file in place.
        document.LoadFile(row.file.empty() ? folder.Write("f.xml", row.bytes) : row.file);
        EXPECT_EQ(document.GetDocBinding("t", ViewOf<TXMLNode>())->GetText(), row.text);
    }
}

}  // namespace
}  // namespace xml
