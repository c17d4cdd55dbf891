/*
 * Checks what reading and writing through a node returns and what it does to the document in
 * memory. Each test is a table of small XML files, each with one access to its root <r>;
 * RunAccessRows opens the file, runs the access and compares both its outcome and the XML that
 * results. The second comparison matters because reads are not neutral here: looking up a missing
 * element or attribute adds it, and reading the text of an empty element gives it an empty text
 * node.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/DocumentProbe.h"
#include "support/Failure.h"
#include "support/OpenedDocument.h"
#include "xml/XMLDocument.h"

namespace xml {
namespace {

using testsupport::InMemory;
using testsupport::OpenedDocument;
using testsupport::OutcomeOf;

// Quotes a value so that null and an empty string stay apart in the expected results: null gives
// null without quotes, an empty string would give ''.
std::string Shown(const Variant& value) { return value ? "'" + *value + "'" : "null"; }

// One access and its two expected effects. Where the access is refused, inMemory repeats the
// file's content, which shows that the refusal changed nothing.
struct AccessRow {
    const char* name;
    std::string file;  // root <r>
    // Returns what the access read, as text. The row that expects a refused write returns an empty
    // string, which would fail the comparison if the write went through.
    std::function<std::string(IXMLNode& root)> access;
    std::string result;    // or the failure
    std::string inMemory;  // after the access
};

// Opens a new document for each row, so nodes created by one row cannot be found by the next.
void RunAccessRows(const std::vector<AccessRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document(row.file);
        const IXMLNodePtr root = document.GetDocBinding("r", ViewOf<TXMLNode>());
        // A thrown failure is turned into text and compared like a result, so rows that succeed
        // and rows that are refused share one table.
        EXPECT_EQ(OutcomeOf([&] { return row.access(*root); }), row.result);
        // Taken after the access, since the nodes it created or changed are what this compares.
        EXPECT_EQ(InMemory(document, "r"), row.inMemory);
    }
}

// Lookup by name: the first match, else a new empty node at the end, made
// in memory only.
TEST(TXMLNode, LookupByNameFindsTheFirstOrCreatesAMissingNode) {
    // The expected XML tells two kinds of creation apart. A created element that was only asked
    // for its name stays <a/>, while one whose text was read holds an empty text node and appears
    // as <a></a>. Prefixes count in one direction only: "a" matches both <a> and <p:a>, whichever
    // comes first, but "p:a" passes over <a>.
    RunAccessRows({
        {"first of two elements", "<r><a>1</a><a>2</a></r>",
         [](IXMLNode& r) { return r.ChildNode("a")->GetText(); }, "1", "<r><a>1</a><a>2</a></r>"},
        {"order among siblings is free", "<r><b>2</b><!--c--><a>1</a></r>",
         [](IXMLNode& r) { return r.ChildNode("a")->GetText(); }, "1", "<r><b>2</b><!--c--><a>1</a></r>"},
        {"name compared with case", "<r><A>1</A></r>",
         [](IXMLNode& r) { return r.ChildNode("a")->GetText(); }, "", "<r><A>1</A><a></a></r>"},
        {"missing element appended after comments and text", "<r>t<!--c--><b/></r>",
         [](IXMLNode& r) { return r.ChildNode("a")->NodeName(); }, "a", "<r>t<!--c--><b/><a/></r>"},
        {"only children are searched, not deeper", "<r><b><a>1</a></b></r>",
         [](IXMLNode& r) { return r.ChildNode("a")->GetText(); }, "", "<r><b><a>1</a></b><a></a></r>"},
        {"each missing level is created", "<r/>",
         [](IXMLNode& r) { return r.ChildNode("a")->ChildNode("b")->GetText(); }, "", "<r><a><b></b></a></r>"},
        {"a created element is found again, not doubled", "<r/>",
         [](IXMLNode& r) { r.ChildNode("a")->SetText("x"); return r.ChildNode("a")->GetText(); }, "x",
         "<r><a>x</a></r>"},
        {"a prefixed element is found by its local name", "<r><p:a>1</p:a></r>",
         [](IXMLNode& r) { return r.ChildNode("a")->GetText(); }, "1", "<r><p:a>1</p:a></r>"},
        {"full or local name: the first in document order", "<r><p:a>1</p:a><a>2</a></r>",
         [](IXMLNode& r) { return r.ChildNode("a")->GetText(); }, "1", "<r><p:a>1</p:a><a>2</a></r>"},
        {"a prefixed name finds only the full name", "<r><a>2</a><p:a>1</p:a></r>",
         [](IXMLNode& r) { return r.ChildNode("p:a")->GetText(); }, "1", "<r><a>2</a><p:a>1</p:a></r>"},
        {"attribute present", "<r w=\"5\"/>", [](IXMLNode& r) { return Shown(r.GetAttribute("w")); }, "'5'",
         "<r w=\"5\"/>"},
        {"attribute empty is null", "<r w=\"\"/>", [](IXMLNode& r) { return Shown(r.GetAttribute("w")); }, "null",
         "<r w=\"\"/>"},
        {"attribute missing is added empty", "<r h=\"1\"/>", [](IXMLNode& r) { return Shown(r.GetAttribute("w")); },
         "null", "<r h=\"1\" w=\"\"/>"},
        {"attribute name compared with case", "<r W=\"1\"/>", [](IXMLNode& r) { return Shown(r.GetAttribute("w")); },
         "null", "<r W=\"1\" w=\"\"/>"},
    });
}

// Text and node value: a single text or CDATA child, empty for none, null
// for empty; anything else is refused.
TEST(TXMLNode, TextAndNodeValueReadTheSingleTextChild) {
    // The same message is expected for reading and for writing, whether the only child is a
    // comment or an element.
    const std::string notSingleText = "EXMLDocError: Element enthält keinen einzelnen Textknoten";
    // The empty text node that a read leaves behind counts as the single text child, so a later
    // read or write of that element still works: <a/> read once and then set to "x" becomes
    // <a>x</a>, with no second text node. Writing keeps the kind of node it finds, so CDATA stays
    // CDATA, and characters such as < and & are escaped only in the XML, not in the text read
    // back.
    RunAccessRows({
        {"text of an empty element is empty and adds an empty text", "<r><a/></r>",
         [](IXMLNode& r) { return r.ChildNode("a")->GetText(); }, "", "<r><a></a></r>"},
        {"empty text reads empty again", "<r><a/></r>",
         [](IXMLNode& r) { auto a = r.ChildNode("a"); a->GetText(); return a->GetText() + "|" + Shown(a->GetNodeValue()); },
         "|null", "<r><a></a></r>"},
        {"an empty element read once can still be written", "<r><a/></r>",
         [](IXMLNode& r) { auto a = r.ChildNode("a"); a->GetText(); a->SetText("x"); return a->GetText(); }, "x",
         "<r><a>x</a></r>"},
        {"node value of text", "<r><a>x</a></r>", [](IXMLNode& r) { return Shown(r.ChildNode("a")->GetNodeValue()); },
         "'x'", "<r><a>x</a></r>"},
        {"node value of an empty element is null", "<r><a/></r>",
         [](IXMLNode& r) { return Shown(r.ChildNode("a")->GetNodeValue()); }, "null", "<r><a></a></r>"},
        {"node value of empty CDATA is null", "<r><a><![CDATA[]]></a></r>",
         [](IXMLNode& r) { return Shown(r.ChildNode("a")->GetNodeValue()); }, "null", "<r><a><![CDATA[]]></a></r>"},
        {"node value of a comment is refused", "<r><a><!--x--></a></r>",
         [](IXMLNode& r) { return Shown(r.ChildNode("a")->GetNodeValue()); }, notSingleText,
         "<r><a><!--x--></a></r>"},
        {"setting replaces the single text", "<r><a>old</a></r>",
         [](IXMLNode& r) { r.ChildNode("a")->SetNodeValue("new"); return r.ChildNode("a")->GetText(); }, "new",
         "<r><a>new</a></r>"},
        {"setting keeps a CDATA section one", "<r><a><![CDATA[old]]></a></r>",
         [](IXMLNode& r) { r.ChildNode("a")->SetNodeValue("new"); return r.ChildNode("a")->GetText(); }, "new",
         "<r><a><![CDATA[new]]></a></r>"},
        {"setting an empty element adds its text", "<r><a/></r>",
         [](IXMLNode& r) { r.ChildNode("a")->SetNodeValue("<&>"); return r.ChildNode("a")->GetText(); }, "<&>",
         "<r><a>&lt;&amp;&gt;</a></r>"},
        {"setting an element with a child element is refused", "<r><a><b/></a></r>",
         [](IXMLNode& r) { r.ChildNode("a")->SetNodeValue("x"); return std::string(); }, notSingleText,
         "<r><a><b/></a></r>"},
        {"setting attributes adds or replaces", "<r w=\"1\"/>",
         [](IXMLNode& r) { r.SetAttribute("w", "2"); r.SetAttribute("h", "3"); return Shown(r.GetAttribute("w")); },
         "'2'", "<r w=\"2\" h=\"3\"/>"},
    });
}

}  // namespace
}  // namespace xml
