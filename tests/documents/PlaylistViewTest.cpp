/*
 * Exercises the playlist view that GetPlaylist binds to an XML document: finding entries and
 * texts, converting integers, failing on bad indexes and roots, and writing. Rows of XML text are
 * loaded, a callable works on the view, and its value or failure text is compared as a string.
 * Reading a missing element adds it to the tree in memory, so some tests compare that tree, while
 * the shared runner checks that the file on disk keeps its bytes. The last test covers how long
 * views stay valid: a held one goes on reading its old tree after the document loads again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "documents/playlist.h"
#include "support/DocumentProbe.h"
#include "support/Failure.h"
#include "support/OpenedDocument.h"
#include "support/TempFolder.h"

namespace playlist {
namespace {

using testsupport::FailureOf;
using testsupport::InMemory;
using testsupport::kNoFailure;
using testsupport::OpenedDocument;
using testsupport::OutcomeOf;
using testsupport::TempFolder;

// Shared by a missing and an empty element: an entry without <replay> and one with <replay/> both
// give this text in full, class name included.
const std::string kNullToInteger =
    "EVariantTypeCastError: Variante des Typs (Null) konnte nicht in Typ (Integer) konvertiert werden";
// Covers the three ways a text can be spoilt: a comment alone, a comment that splits the text in
// two as in a<!--x-->b, and a nested element. CDATA counts as a single text and does not end here.
const std::string kNotSingleText = "EXMLDocError: Element enthält keinen einzelnen Textknoten";

// Builds input and expected trees alike, so both sides of a comparison have the same spelling. The
// name is not escaped, and the entry has neither path nor replay.
std::string Ani(const std::string& name) { return "<ani><name>" + name + "</name></ani>"; }

// This is not a pure read: Get_Name adds an empty <name> to an entry that lacks one. Call it after
// anything that has to see the tree untouched.
std::vector<std::string> EntryNames(IXMLPlaylistType& list) {
    std::vector<std::string> names;
    const auto entries = list.Get_Ani();
    for (int i = 0; i < entries->GetCount(); ++i) names.push_back(entries->Get_Item(i)->Get_Name());
    return names;
}

// The entries are the <ani> children of <playlist>, in document order.
TEST(PlaylistView, EntriesAreTheAniChildrenInDocumentOrder) {
    // Two rows hold decoys: an <ani> nested in <other> and an <Ani> in other case. Neither may be
    // counted, so the expected names are the direct children spelled exactly "ani", however
    // comments, the header or indentation are spread among them.
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> names;
    } rows[] = {
        {"no entries", "<playlist><header><name>P</name></header></playlist>", {}},
        {"root without children", "<playlist/>", {}},
        {"entries between a comment and another element",
         "<playlist>" + Ani("A") + "<!--x--><other>" + Ani("nested") + "</other>" + Ani("B") + "</playlist>",
         {"A", "B"}},
        {"entries before and after the header",
         "<playlist>" + Ani("A") + "<header><name>P</name></header>" + Ani("B") + "</playlist>", {"A", "B"}},
        {"names compared with case", "<playlist><Ani/>" + Ani("B") + "</playlist>", {"B"}},
        {"indented file", "<playlist>\n  <header>\n    <name>P</name>\n  </header>\n  " + Ani("A") + "\n</playlist>\n",
         {"A"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document(row.file, "playlist.xml");
        const auto list = GetPlaylist(document);
        // The count is compared apart from the names because EntryNames relies on GetCount itself;
        // a wrong count then shows up as such and not just as a different list.
        EXPECT_EQ(list->Get_Ani()->GetCount(), static_cast<int>(row.names.size()));
        EXPECT_EQ(EntryNames(*list), row.names);
    }
}

struct ReadRow {
    const char* name;
    std::string file;
    std::function<std::string(IXMLPlaylistType&)> read;
    std::string result;  // or the failure
};

// The row goes through a real file, which is read again after the callable has run. Reads may add
// nodes to the tree, and this makes sure that such additions are not saved, including in rows
// where the read fails.
void RunReadRows(const std::vector<ReadRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        const std::string file = folder.Write("playlist.xml", row.file);
        xml::TXMLDocument document;
        document.LoadFile(file);
        const auto list = GetPlaylist(document);
        EXPECT_EQ(OutcomeOf([&] { return row.read(*list); }), row.result);
        // Binary mode keeps line ends from being translated on platforms that do so, which would
        // make an unchanged file look different. The document is still in scope at this point, so
        // the check sees the file as the reads left it.
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), row.file) << "the file changed";
    }
}

// On a playlist without a header this adds both the header and its empty <name>, then returns an
// empty string.
std::string HeaderName(IXMLPlaylistType& p) { return p.Get_Header()->Get_Name(); }
// This helper and the two below it take entry 0, so the row's XML needs at least one <ani>;
// otherwise the result is the index failure and not the text.
std::string FirstName(IXMLPlaylistType& p) { return p.Get_Ani()->Get_Item(0)->Get_Name(); }
std::string FirstPath(IXMLPlaylistType& p) { return p.Get_Ani()->Get_Item(0)->Get_Path(); }
// The entry's replay is an integer, unlike the header's replay, which is text and is returned as
// it stands.
std::string FirstReplay(IXMLPlaylistType& p) { return std::to_string(p.Get_Ani()->Get_Item(0)->Get_Replay()); }

// Texts: the first element of the name, its single text or CDATA, empty
// when missing or empty.
TEST(PlaylistView, TextsReadTheFirstElementOfTheirName) {
    // Missing and empty texts both read as "", while blanks around a path are kept, so " my
    // movie.xml " comes back with both its spaces. The prefixed row shows that elements are found
    // by the name without its prefix.
    RunReadRows({
        {"header name", "<playlist><header><name>Evening</name></header></playlist>", HeaderName, "Evening"},
        {"two headers: the first counts",
         "<playlist><header><name>First</name></header><header><name>Second</name></header></playlist>", HeaderName,
         "First"},
        {"no header: empty name", "<playlist>" + Ani("A") + "</playlist>", HeaderName, ""},
        {"two paths: the first counts", "<playlist><ani><path>wave.xml</path><path>rain.xml</path></ani></playlist>",
         FirstPath, "wave.xml"},
        {"path handed on unchanged", "<playlist><ani><path> my movie.xml </path></ani></playlist>", FirstPath,
         " my movie.xml "},
        {"empty name element", "<playlist><ani><name/></ani></playlist>", FirstName, ""},
        {"name in CDATA", "<playlist><ani><name><![CDATA[A & <B>]]></name></ani></playlist>", FirstName, "A & <B>"},
        {"entry without name", "<playlist><ani><path>a.xml</path></ani></playlist>", FirstName, ""},
        {"multibyte name", "<playlist><ani><name>Straße €</name></ani></playlist>", FirstName, "Straße €"},
        {"name holding a comment", "<playlist><ani><name><!--x--></name></ani></playlist>", FirstName,
         kNotSingleText},
        {"name split by a comment", "<playlist><ani><name>a<!--x-->b</name></ani></playlist>", FirstName,
         kNotSingleText},
        {"name holding an element", "<playlist><ani><name><b>a</b></name></ani></playlist>", FirstName,
         kNotSingleText},
        {"header replay is text", "<playlist><header><replay>yes</replay></header></playlist>",
         [](IXMLPlaylistType& p) { return p.Get_Header()->Get_Replay(); }, "yes"},
        {"header date, shuffle and entry filename",
         "<playlist><header><date>1.1.</date><shuffle>no</shuffle></header><ani><filename>f</filename></ani>"
         "</playlist>",
         [](IXMLPlaylistType& p) {
             return p.Get_Header()->Get_Date() + "|" + p.Get_Header()->Get_Shuffle() + "|" +
                    p.Get_Ani()->Get_Item(0)->Get_Filename();
         },
         "1.1.|no|f"},
        {"prefixed file reads like an unprefixed one, adding nothing",
         "<p:playlist xmlns:p=\"urn:x\"><p:header><p:name>Evening</p:name></p:header><p:ani><p:name>Wave</p:name>"
         "<p:path>wave.xml</p:path><p:replay>2</p:replay></p:ani></p:playlist>",
         [](IXMLPlaylistType& p) {
             // The four reads finish in a statement of their own before the entries are counted.
             // Had a lookup overlooked a prefixed element, the read would have added an empty one
             // and returned nothing for it; the values and the final count of 1 speak against
             // that.
             const std::string read = HeaderName(p) + "|" + FirstName(p) + "|" + FirstPath(p) + "|" + FirstReplay(p);
             return read + "|" + std::to_string(p.Get_Ani()->GetCount());
         },
         "Evening|Wave|wave.xml|2|1"},
    });
}

// Integers: the element's text by the value conversion; a missing or empty
// element is null.
TEST(PlaylistView, IntegersConvertTheElementText) {
    // Takes the complete child element and not just a value, so that a row can pass <replay/>, or
    // a <name> in place of the replay.
    const auto entry = [](const std::string& replay) { return "<playlist><ani>" + replay + "</ani></playlist>"; };
    // Failures come in different classes: 2147483648 is one above the largest 32-bit integer and
    // gives an overflow error, while "twice" gives a type error that names Boolean. Boolean text
    // itself is accepted, as "True" reads as 1. A comment beside the digits fails earlier, when
    // the text is fetched.
    RunReadRows({
        {"replay 2", entry("<replay>2</replay>"), FirstReplay, "2"},
        {"replay 0", entry("<replay>0</replay>"), FirstReplay, "0"},
        {"replay negative", entry("<replay>-1</replay>"), FirstReplay, "-1"},
        {"replay True", entry("<replay>True</replay>"), FirstReplay, "1"},
        {"replay missing", entry("<name>A</name>"), FirstReplay, kNullToInteger},
        {"replay empty", entry("<replay/>"), FirstReplay, kNullToInteger},
        {"replay not an integer", entry("<replay>twice</replay>"), FirstReplay,
         "EVariantTypeCastError: Variante des Typs (OleStr) konnte nicht in Typ (Boolean) konvertiert werden"},
        {"replay beyond 32 bits", entry("<replay>2147483648</replay>"), FirstReplay,
         "EVariantOverflowError: Überlauf bei der Konvertierung einer Variante vom Typ (OleStr) in Typ (Integer)"},
        {"replay holding a comment", entry("<replay>1<!--x--></replay>"), FirstReplay, kNotSingleText},
        {"header repeat", "<playlist><header><repeat>3</repeat></header></playlist>",
         [](IXMLPlaylistType& p) { return std::to_string(p.Get_Header()->Get_Repeat()); }, "3"},
        {"header repeat missing", "<playlist><header/></playlist>",
         [](IXMLPlaylistType& p) { return std::to_string(p.Get_Header()->Get_Repeat()); }, kNullToInteger},
    });
}

// A failed integer read spoils nothing else of the entry.
TEST(PlaylistView, EntryWithoutReplayStillGivesNameAndPath) {
    OpenedDocument document("<playlist><ani><name>A</name><path>a.xml</path></ani></playlist>", "playlist.xml");
    // The playlist view and the entry list are temporaries that end with this line, so the entry
    // has to work without anyone else holding them.
    const auto entry = GetPlaylist(document)->Get_Ani()->Get_Item(0);
    EXPECT_EQ(FailureOf([&] { entry->Get_Replay(); }), kNullToInteger);
    EXPECT_EQ(entry->Get_Name(), "A");
    EXPECT_EQ(entry->Get_Path(), "a.xml");
    // The first failed read has left an empty <replay> in the entry. This second read meets an
    // empty element where the first met none, and must fail with the same text.
    EXPECT_EQ(FailureOf([&] { entry->Get_Replay(); }), kNullToInteger);
}

// Entry indexes outside 0..GetCount()-1 fail with the index asked for.
TEST(PlaylistView, EntryIndexOutsideTheListFails) {
    // With two entries the valid indexes are 0 and 1, so 2 is the first one too high. The failure
    // names the index asked for, which is why the two bad rows differ in their number.
    const struct {
        const char* name;
        int index;
        std::string result;
    } rows[] = {
        {"last entry", 1, "B"},
        {"minus one", -1, "EListError: Listenindex überschreitet das Maximum (-1)"},
        {"the count", 2, "EListError: Listenindex überschreitet das Maximum (2)"},
    };
    // One document serves the three rows, because the lookups change nothing: both entries already
    // have a name.
    OpenedDocument document("<playlist>" + Ani("A") + Ani("B") + "</playlist>", "playlist.xml");
    const auto entries = GetPlaylist(document)->Get_Ani();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OutcomeOf([&] { return entries->Get_Item(row.index)->Get_Name(); }), row.result);
    }
}

// Only a root named exactly "playlist" (or with a prefix) has the view.
TEST(PlaylistView, BindingNeedsTheRootPlaylist) {
    const struct {
        const char* name;
        std::string file;
        std::string failure;
    } rows[] = {
        {"playlist", "<playlist/>", kNoFailure},
        {"prefixed playlist", "<p:playlist xmlns:p=\"urn:x\"/>", kNoFailure},
        {"another name", "<blm/>", "EIntfCastError: Schnittstelle nicht unterstützt"},
        {"other case", "<Playlist/>", "EIntfCastError: Schnittstelle nicht unterstützt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document(row.file, "playlist.xml");
        // The view is dropped at once, since the binding itself is what is tested. The names are
        // matched with case, so <Playlist/> fails just as <blm/> does, while a prefix makes no
        // difference.
        EXPECT_EQ(FailureOf([&] { GetPlaylist(document); }), row.failure);
    }
}

// An open document without root gets an empty <playlist>; a closed one opens.
TEST(PlaylistView, BindingAddsAMissingRootAndOpensAClosedDocument) {
    // Open but with nothing loaded, this document has no root, so GetPlaylist has to supply one.
    xml::TXMLDocument empty;
    empty.SetActive(true);
    const auto list = GetPlaylist(empty);
    EXPECT_EQ(list->Get_Ani()->GetCount(), 0);
    EXPECT_EQ(list->Get_Header()->Get_Name(), "");
    // Counting the entries added no <ani>; reading the header's name added the header and the
    // name. The order of the checks matters, as this tree is the result of both reads.
    EXPECT_EQ(InMemory(empty, "playlist"), "<playlist><header><name></name></header></playlist>");

    TempFolder folder;
    xml::TXMLDocument closed;
    int opens = 0;
    // The hook has to be in place before GetPlaylist runs, because that call is what opens the
    // document.
    closed.AfterOpen = [&] { ++opens; };
    // Setting the file name alone loads nothing. If it did, the hook would fire here, and again
    // should the binding open the document, so the count of 1 below would be at risk.
    closed.SetFileName(folder.Write("playlist.xml", "<playlist>" + Ani("A") + "</playlist>"));
    // Getting "A" proves that the file was really loaded; an empty root added in its place would
    // have given no names.
    EXPECT_EQ(EntryNames(*GetPlaylist(closed)), std::vector<std::string>{"A"});
    EXPECT_EQ(opens, 1);
}

// Reads add what they miss to the document in memory, at the end of the
// parent, without disturbing the entry list.
TEST(PlaylistView, ReadsAddMissingElementsInMemory) {
    // Added elements go behind the existing children: the header lands after <ani/>, and <name>
    // after <path>. The replay row catches its own failure, because the loop below calls read
    // without a guard.
    const struct {
        const char* name;
        std::string file;
        std::function<void(IXMLPlaylistType&)> read;
        std::string inMemory;
    } rows[] = {
        {"entry name", "<playlist><ani><path>a</path></ani></playlist>",
         [](IXMLPlaylistType& p) { FirstName(p); }, "<playlist><ani><path>a</path><name></name></ani></playlist>"},
        {"header", "<playlist><ani/></playlist>", [](IXMLPlaylistType& p) { p.Get_Header(); },
         "<playlist><ani/><header/></playlist>"},
        {"header name", "<playlist><ani/></playlist>", HeaderName,
         "<playlist><ani/><header><name></name></header></playlist>"},
        {"replay, also when its read fails", "<playlist><ani/></playlist>",
         [](IXMLPlaylistType& p) { FailureOf([&] { FirstReplay(p); }); },
         "<playlist><ani><replay></replay></ani></playlist>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document(row.file, "playlist.xml");
        const auto list = GetPlaylist(document);
        // Taken before the read so that it can be compared afterwards: a new header or a new child
        // of an entry must not change the number of entries.
        const int count = list->Get_Ani()->GetCount();
        row.read(*list);
        EXPECT_EQ(InMemory(document, "playlist"), row.inMemory);
        EXPECT_EQ(list->Get_Ani()->GetCount(), count);
    }
}

// Setters, Add and Insert change the document in memory.
TEST(PlaylistView, WritesChangeTheDocument) {
    // The replay row writes the smallest 32-bit integer, spelled -2147483647 - 1 because
    // 2147483648 does not fit an int of that size. In the Insert row, header and comment are
    // children 0 and 1, so Insert(2) puts B straight before A. Delete(0), in contrast, goes by
    // entry.
    const struct {
        const char* name;
        std::string file;
        std::function<void(IXMLPlaylistType&)> write;
        std::string inMemory;
    } rows[] = {
        {"name replaced", "<playlist>" + Ani("A") + "</playlist>",
         [](IXMLPlaylistType& p) { p.Get_Ani()->Get_Item(0)->Set_Name("B"); }, "<playlist>" + Ani("B") + "</playlist>"},
        {"missing path added", "<playlist><ani/></playlist>",
         [](IXMLPlaylistType& p) { p.Get_Ani()->Get_Item(0)->Set_Path("a.xml"); },
         "<playlist><ani><path>a.xml</path></ani></playlist>"},
        {"replay as decimal", "<playlist><ani><replay>1</replay></ani></playlist>",
         [](IXMLPlaylistType& p) { p.Get_Ani()->Get_Item(0)->Set_Replay(-2147483647 - 1); },
         "<playlist><ani><replay>-2147483648</replay></ani></playlist>"},
        {"header texts and repeat", "<playlist/>",
         [](IXMLPlaylistType& p) {
             // The setters create the missing elements in calling order, which the expected tree
             // repeats. Replay takes text here, whereas Set_Repeat takes an integer, and its 0 is
             // written out and not treated as missing.
             const auto h = p.Get_Header();
             h->Set_Name("N");
             h->Set_Date("D");
             h->Set_Replay("R");
             h->Set_Shuffle("S");
             h->Set_Repeat(0);
         },
         "<playlist><header><name>N</name><date>D</date><replay>R</replay><shuffle>S</shuffle><repeat>0</repeat>"
         "</header></playlist>"},
        {"Add appends an entry as last child", "<playlist>" + Ani("A") + "<header/></playlist>",
         [](IXMLPlaylistType& p) { p.Get_Ani()->Add()->Set_Name("B"); },
         "<playlist>" + Ani("A") + "<header/>" + Ani("B") + "</playlist>"},
        {"Insert position counts all children", "<playlist><header/><!--c-->" + Ani("A") + "</playlist>",
         [](IXMLPlaylistType& p) { p.Get_Ani()->Insert(2)->Set_Name("B"); },
         "<playlist><header/><!--c-->" + Ani("B") + Ani("A") + "</playlist>"},
        {"Delete removes an entry", "<playlist>" + Ani("A") + Ani("B") + "</playlist>",
         [](IXMLPlaylistType& p) { p.Get_Ani()->Delete(0); }, "<playlist>" + Ani("B") + "</playlist>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document(row.file, "playlist.xml");
        // The write must be finished before InMemory looks at the tree. Its own result is not
        // checked, so the expected tree is the whole proof of the row.
        row.write(*GetPlaylist(document));
        EXPECT_EQ(InMemory(document, "playlist"), row.inMemory);
    }
}

// The entry list of a held view follows its document; a view made before a
// reload keeps reading the playlist it was made from.
TEST(PlaylistView, HeldViewsFollowTheirOwnDocument) {
    TempFolder folder;
    const std::string file = folder.Write("playlist.xml", "<playlist>" + Ani("A") + "</playlist>");
    xml::TXMLDocument document;
    document.LoadFile(file);
    const auto held = GetPlaylist(document);
    // Taken before the Add below, which goes through another list from Get_Ani. The count of 2
    // after it shows that both look at the same tree.
    const auto entries = held->Get_Ani();
    held->Get_Ani()->Add()->Set_Name("added");
    EXPECT_EQ(entries->GetCount(), 2);

    // The file is replaced under the same name and loaded into the same document object, so the
    // old and the new playlist differ in nothing but the tree behind them.
    folder.Write("playlist.xml", "<playlist>" + Ani("X") + Ani("Y") + Ani("Z") + "</playlist>");
    document.LoadFile(file);
    // The held view must keep its tree alive across the reload. It still gives "added", which
    // existed in memory alone, so it cannot have read the file again; a view bound after the
    // reload sees X, Y and Z.
    EXPECT_EQ(EntryNames(*held), (std::vector<std::string>{"A", "added"}));
    EXPECT_EQ(EntryNames(*GetPlaylist(document)), (std::vector<std::string>{"X", "Y", "Z"}));
}

}  // namespace
}  // namespace playlist
