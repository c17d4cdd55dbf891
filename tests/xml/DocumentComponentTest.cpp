/*
 * Checks when a TXMLDocument opens, closes and raises AfterOpen, and what then holds in memory and
 * on disk. The rules for opening and closing sit in a table, and each row runs against its own
 * folder and document; the later tests cover the AfterOpen handler, views that outlive a close,
 * and the file staying untouched. Root text is read through GetDocBinding, which itself opens a
 * closed document, so where the open state is in question Active is checked before the root is
 * read.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/Exceptions.h"
#include "support/DocumentProbe.h"
#include "support/Failure.h"
#include "support/TempFolder.h"
#include "xml/XMLDocument.h"

namespace xml {
namespace {

using testsupport::FailureOf;
using testsupport::kNoFailure;
using testsupport::TempFolder;

// The text of the root <r>; opens the document when it is closed.
std::string RootText(TXMLDocument& document) { return document.GetDocBinding("r", ViewOf<TXMLNode>())->GetText(); }

// One sequence of calls on a closed, unnamed document, and the state expected after it. The folder
// is passed to the steps as well, so that a row can rewrite a file between two loads and show
// whether the second load really read it again.
struct StateRow {
    const char* name;
    std::function<void(TXMLDocument&, TempFolder&)> steps;
    // The steps run as one call, so a throw skips those after it; the fields below are compared
    // all the same and describe what the failure left behind.
    std::string failure;  // of the steps as a whole
    bool active;
    // Counts opens that succeeded: loading a.xml and then b.xml gives 2, while loading a.xml and
    // then missing.xml gives 1.
    int opens;  // AfterOpen events raised by the steps
    std::string fileName;
    // Compared only when active is true, so the rows that end closed leave it empty.
    std::string content;  // root text while open
};

// Active, FileName and LoadFile: which calls open, close and raise AfterOpen.
TEST(TXMLDocument, OpensClosesAndRaisesAfterOpenExactlyAsTold) {
    // Compared in full, including the line number 0 and the final line break, by the LoadFile row
    // and the Active row that name a file the folder lacks.
    const std::string missing =
        "EDOMParseError: Das System kann die angegebene Datei nicht finden\nLinie: 0\n";
    // Two pairs of rows are easy to mix up. Setting another FileName closes a document that was
    // read from a file but leaves one opened without a name open, still empty. LoadFile with an
    // empty name reopens whatever FileName holds, and fails if that is empty too, closing an open
    // document on the way.
    const std::vector<StateRow> rows = {
        {"Active true opens the named file, relative to the working folder",
         [](TXMLDocument& d, TempFolder&) { d.SetFileName("a.xml"); d.SetActive(true); },
         kNoFailure, true, 1, "a.xml", "a"},
        {"Active true when open raises nothing",
         [](TXMLDocument& d, TempFolder&) { d.SetFileName("a.xml"); d.SetActive(true); d.SetActive(true); },
         kNoFailure, true, 1, "a.xml", "a"},
        {"Active false closes",
         [](TXMLDocument& d, TempFolder&) { d.SetFileName("a.xml"); d.SetActive(true); d.SetActive(false); },
         kNoFailure, false, 1, "a.xml", ""},
        {"Active false when closed does nothing",
         [](TXMLDocument& d, TempFolder&) { d.SetActive(false); },
         kNoFailure, false, 0, "", ""},
        {"empty FileName opens an empty document",
         [](TXMLDocument& d, TempFolder&) { d.SetActive(true); },
         kNoFailure, true, 1, "", ""},
        {"LoadFile opens and names the file",
         [](TXMLDocument& d, TempFolder&) { d.LoadFile("a.xml"); },
         kNoFailure, true, 1, "a.xml", "a"},
        {"LoadFile when open raises AfterOpen again",
         [](TXMLDocument& d, TempFolder&) { d.LoadFile("a.xml"); d.LoadFile("b.xml"); },
         kNoFailure, true, 2, "b.xml", "b"},
        {"LoadFile of the open name reads the file again",
         [](TXMLDocument& d, TempFolder& f) { d.LoadFile("a.xml"); f.Write("a.xml", "<r>a2</r>"); d.LoadFile("a.xml"); },
         kNoFailure, true, 2, "a.xml", "a2"},
        {"LoadFile empty reopens FileName",
         [](TXMLDocument& d, TempFolder& f) { d.LoadFile("a.xml"); f.Write("a.xml", "<r>a2</r>"); d.LoadFile(""); },
         kNoFailure, true, 2, "a.xml", "a2"},
        {"LoadFile empty opens a FileName set while closed",
         [](TXMLDocument& d, TempFolder&) { d.SetFileName("b.xml"); d.LoadFile(""); },
         kNoFailure, true, 1, "b.xml", "b"},
        {"another FileName closes a document opened from a file",
         [](TXMLDocument& d, TempFolder&) { d.LoadFile("a.xml"); d.SetFileName("b.xml"); },
         kNoFailure, false, 1, "b.xml", ""},
        {"FileName never opens",
         [](TXMLDocument& d, TempFolder&) { d.SetFileName("a.xml"); },
         kNoFailure, false, 0, "a.xml", ""},
        {"the same FileName keeps the document open",
         [](TXMLDocument& d, TempFolder&) { d.LoadFile("a.xml"); d.SetFileName("a.xml"); },
         kNoFailure, true, 1, "a.xml", "a"},
        {"FileName keeps an empty document open",
         [](TXMLDocument& d, TempFolder&) { d.SetActive(true); d.SetFileName("a.xml"); },
         kNoFailure, true, 1, "a.xml", ""},
        {"Active true after a FileName change opens the new file",
         [](TXMLDocument& d, TempFolder&) { d.LoadFile("a.xml"); d.SetFileName("b.xml"); d.SetActive(true); },
         kNoFailure, true, 2, "b.xml", "b"},
        {"LoadFile empty without FileName fails",
         [](TXMLDocument& d, TempFolder&) { d.LoadFile(""); },
         "EXMLDocError: FileName muss angegeben werden", false, 0, "", ""},
        {"LoadFile empty without FileName closes an empty document first",
         [](TXMLDocument& d, TempFolder&) { d.SetActive(true); d.LoadFile(""); },
         "EXMLDocError: FileName muss angegeben werden", false, 1, "", ""},
        {"a failed LoadFile leaves the document closed under the new name",
         [](TXMLDocument& d, TempFolder&) { d.LoadFile("a.xml"); d.LoadFile("missing.xml"); },
         missing, false, 1, "missing.xml", ""},
        {"a failed Active true leaves the document closed",
         [](TXMLDocument& d, TempFolder&) { d.SetFileName("missing.xml"); d.SetActive(true); },
         missing, false, 0, "missing.xml", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        folder.Write("a.xml", "<r>a</r>");
        folder.Write("b.xml", "<r>b</r>");
        // The rows give bare file names, so the working folder has to be this one before the steps
        // run.
        folder.Enter();
        TXMLDocument document;
        int opens = 0;
        // Set before the steps so that the first open is counted as well.
        document.AfterOpen = [&] { ++opens; };
        EXPECT_EQ(FailureOf([&] { row.steps(document, folder); }), row.failure);
        EXPECT_EQ(document.Active(), row.active);
        EXPECT_EQ(opens, row.opens);
        EXPECT_EQ(document.FileName(), row.fileName);
        // Reading the root of a closed document would open it again, so closed rows stop here. For
        // an open document without a root the binding appends an empty <r>, which gives the
        // expected "" and shows that nothing was read from a.xml.
        if (document.Active()) {
            EXPECT_EQ(RootText(document), row.content);
        }
    }
}

// An empty document has no root until a binding appends one.
TEST(TXMLDocument, EmptyFileNameOpensADocumentWithoutRoot) {
    TXMLDocument document;
    document.SetActive(true);
    // The root takes the name the binding asks for, and has no content because nothing has read
    // its text.
    EXPECT_EQ(testsupport::InMemory(document, "fresh"), "<fresh/>");
}

// AfterOpen runs inside the open: the new file is already there to read.
TEST(TXMLDocument, AfterOpenSeesTheNewlyOpenedDocument) {
    TempFolder folder;
    const std::string a = folder.Write("a.xml", "<r>a</r>");
    const std::string b = folder.Write("b.xml", "<r>b</r>");
    TXMLDocument document;
    std::vector<std::string> seen;
    // Name and root text are recorded together, so a handler called before the new content was in
    // place would show up as a wrong pair, such as b's path with the text "a".
    document.AfterOpen = [&] { seen.push_back(document.FileName() + " " + RootText(document)); };
    document.LoadFile(a);
    document.LoadFile(b);
    EXPECT_EQ(seen, (std::vector<std::string>{a + " a", b + " b"}));
}

// A failure in AfterOpen reaches the caller of the open; the document is
// open all the same.
TEST(TXMLDocument, AfterOpenFailurePassesToTheCallerAndTheDocumentStaysOpen) {
    // The three ways to open a document; the last one never asks for it outright, but binding a
    // closed document opens it.
    const struct {
        const char* name;
        std::function<void(TXMLDocument&)> open;
    } rows[] = {
        {"LoadFile", [](TXMLDocument& d) { d.LoadFile("a.xml"); }},
        {"Active true", [](TXMLDocument& d) { d.SetFileName("a.xml"); d.SetActive(true); }},
        {"binding a closed document", [](TXMLDocument& d) { d.SetFileName("a.xml"); d.GetDocBinding("r", ViewOf<TXMLNode>()); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        folder.Write("a.xml", "<r>a</r>");
        folder.Enter();
        TXMLDocument document;
        // Stays in place for the rest of the row, so any further open would throw again; the 0
        // passed here is the one in brackets in the expected message.
        document.AfterOpen = [] { throw runtime::EListError(runtime::ListIndexText(0)); };
        EXPECT_EQ(FailureOf([&] { row.open(document); }), "EListError: Listenindex überschreitet das Maximum (0)");
        // Has to come before the read below, whose binding would otherwise open a closed document
        // itself and hide the difference.
        EXPECT_TRUE(document.Active());
        EXPECT_EQ(RootText(document), "a");
    }
}

// A view keeps the document it was made from, whatever the component does
// next; the component's new document is a separate one.
TEST(TXMLDocument, ViewOutlivesCloseAndReload) {
    TempFolder folder;
    const std::string a = folder.Write("a.xml", "<r>a</r>");
    const std::string b = folder.Write("b.xml", "<r>b</r>");
    TXMLDocument document;
    document.LoadFile(a);
    // Bound while a.xml is loaded; this pointer is used after the close and after the load of
    // b.xml.
    const IXMLNodePtr view = document.GetDocBinding("r", ViewOf<TXMLNode>());
    document.SetActive(false);
    EXPECT_EQ(view->GetText(), "a");
    document.LoadFile(b);
    EXPECT_EQ(view->GetText(), "a");
    // Changes the old document only: the component still reads "b" from the one it loaded later.
    view->SetText("changed");
    EXPECT_EQ(RootText(document), "b");
    // Even creating a node still works in the old document: the missing <x> is added there and
    // reads as empty.
    EXPECT_EQ(view->ChildNode("x")->GetText(), "");
}

// The component never writes: neither reads that create nodes, nor writes
// through views, nor closing or reloading touch the file or its folder.
TEST(TXMLDocument, NeverWritesTheFile) {
    TempFolder folder;
    // Indentation, line breaks and a final newline are included so that a file written anew in
    // another layout would differ from these bytes.
    const std::string bytes = "<r w=\"1\">\n  <a>t</a>\n</r>\n";
    const std::string file = folder.Write("a.xml", bytes);
    // The first entry is the access time, the second the modification time. With a time long past,
    // even a rewrite with identical bytes would be noticed, because it would move the modification
    // time to the present.
    const struct timespec past[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
    {
        // The inner block destroys the document before the file is examined, so a write on
        // destruction would be caught too.
        TXMLDocument document;
        document.LoadFile(file);
        const IXMLNodePtr root = document.GetDocBinding("r", ViewOf<TXMLNode>());
        // Adds an element in memory, as the next line adds an attribute, although both are only
        // reads; the two calls after them change existing content.
        root->ChildNode("created")->GetText();
        root->GetAttribute("h");
        root->ChildNode("a")->SetText("changed");
        root->SetAttribute("w", "2");
        document.SetActive(false);
        // Reopens a.xml by its kept name while the changed document is already closed; the new
        // name set next closes it once more.
        document.LoadFile("");
        document.SetFileName("other.xml");
    }
    // Binary mode compares the bytes as they are on disk.
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, past[1].tv_sec);
    // One entry means a.xml alone: neither other.xml nor a leftover temporary file was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace xml
