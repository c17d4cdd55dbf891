/*
 * Feeds small movie documents through the view that GetBlm binds to them and compares what comes
 * back. In the table-driven tests a row's XML gets a document of its own, a callable works on the
 * bound view, and the outcome is one string: the value read, or the failure's class and message.
 * Because reading a missing node adds it to the tree, several tests also compare the tree itself
 * through InMemory. Rows share no document, so their order is free, but within a row the order of
 * calls decides the order of the added nodes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "documents/movie.h"
#include "support/DocumentProbe.h"
#include "support/Failure.h"
#include "support/OpenedDocument.h"

namespace movie {
namespace {

using testsupport::FailureOf;
using testsupport::InMemory;
using testsupport::kNoFailure;
using testsupport::OpenedDocument;
using testsupport::OutcomeOf;

// The comparison covers the whole string, class name and German wording included. Missing and
// empty nodes meet in this failure: both <blm/> read for its width and <blm bits=""/> read for its
// bits end here.
const std::string kNullToInteger =
    "EVariantTypeCastError: Variante des Typs (Null) konnte nicht in Typ (Integer) konvertiert werden";
// Expected for an empty <row/>. Header texts differ: an empty <title/> reads as an empty string
// and does not fail.
const std::string kNullToString =
    "EVariantTypeCastError: Variante des Typs (Null) konnte nicht in Typ (String) konvertiert werden";
// Expected where an element has content that is not one single text, such as <row><!--x--></row>
// or <title><b/></title>. An element without children does not belong here: a row is then null and
// a title empty.
const std::string kNotSingleText = "EXMLDocError: Element enthält keinen einzelnen Textknoten";

// The text goes in unescaped, so a caller can smuggle in further tags: Rows(4, a + "</row><row>" +
// b) gives eight rows, a and b in turn. A count of 0 gives an empty string.
std::string Rows(int count, const std::string& row) {
    std::string rows;
    for (int i = 0; i < count; ++i) rows += "<row>" + row + "</row>";
    return rows;
}

// The reader is a std::function so that plain functions such as FrameCount, the closures made by
// RowOf and DurationOf, and lambdas written in place fit into one table.
struct ReadRow {
    const char* name;
    std::string file;
    std::function<std::string(IXMLBlmType&)> read;
    std::string result;  // or the failure
};

// GetBlm is called outside OutcomeOf, so result can match a failure of the read but not one of the
// binding. The comparison is an EXPECT, so a row that differs does not keep the later ones from
// running, and the trace names the row.
void RunReadRows(const std::vector<ReadRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document(row.file, "movie.xml");
        const auto movie = GetBlm(document);
        EXPECT_EQ(OutcomeOf([&] { return row.read(*movie); }), row.result);
    }
}

// Get_Frame hands out the list of frames, not a single one, so GetCount here counts frames. On an
// item of that list, GetCount counts rows.
std::string FrameCount(IXMLBlmType& m) { return std::to_string(m.Get_Frame()->GetCount()); }

// Both indexes start at 0 and are captured by value, because the closure is called long after
// RowOf has returned. They are passed on unchecked, so that a table can ask for row -1 or a row at
// the count and see the failure.
std::function<std::string(IXMLBlmType&)> RowOf(int frame, int row) {
    return [frame, row](IXMLBlmType& m) { return m.Get_Frame()->Get_Item(frame)->Get_Row(row); };
}

// An index outside the list fails in Get_Item, before the attribute is looked at. DurationOf can
// therefore test the list's range as well as the conversion of the duration.
std::function<std::string(IXMLBlmType&)> DurationOf(int frame) {
    return [frame](IXMLBlmType& m) { return std::to_string(m.Get_Frame()->Get_Item(frame)->Get_Duration()); };
}

// Frames are the <frame> children of <blm>, rows the <row> children of a
// frame, both in document order, whatever stands between them.
TEST(MovieView, FramesAndRowsAreCountedInDocumentOrder) {
    // The frame inside <other> is a decoy with duration 9. Were nested frames counted, there would
    // be three, and index 1 would give 9 and not the expected 2.
    const std::string twoFrames =
        "<blm><frame duration=\"1\"><row>a</row></frame><!--c--><other><frame duration=\"9\"/></other>"
        "<frame duration=\"2\"><row>b</row></frame></blm>";
    // The frame has five children, and r1 is the last of them at child position 4. It must still
    // answer to row index 1, since comments and other elements take no row number.
    const std::string interleaved =
        "<blm><frame><!--c--><row>r0</row><!--c--><other>x</other><row>r1</row></frame></blm>";
    // The number in an index failure is the index asked for, not the highest valid one: two frames
    // allow 0 and 1, and asking for 2 reports (2).
    RunReadRows({
        {"no frames", "<blm width=\"18\"><header/></blm>", FrameCount, "0"},
        {"frames between a comment and another element", twoFrames, FrameCount, "2"},
        {"second frame in document order", twoFrames, DurationOf(1), "2"},
        {"rows between comments: row 0", interleaved, RowOf(0, 0), "r0"},
        {"rows between comments: row 1", interleaved, RowOf(0, 1), "r1"},
        {"rows between comments: count", interleaved,
         [](IXMLBlmType& m) { return std::to_string(m.Get_Frame()->Get_Item(0)->GetCount()); }, "2"},
        {"frame index at the count", twoFrames, DurationOf(2), "EListError: Listenindex überschreitet das Maximum (2)"},
        {"frame index minus one", twoFrames, DurationOf(-1), "EListError: Listenindex überschreitet das Maximum (-1)"},
    });
}

// A row reads back exactly as written; an empty row is null, not empty.
TEST(MovieView, RowsReadBackUnchanged) {
    const auto frame = [](const std::string& rows) { return "<blm><frame>" + rows + "</frame></blm>"; };
    // Rows are texts, so "000000000000000001" must keep its zeros, which a trip through a number
    // would lose. The seven-row cases mark the boundary: index 6 gives the last row, index 7
    // fails. The second of them builds six equal rows plus "last", so that a shifted index would
    // show.
    RunReadRows({
        {"leading zeros kept", frame("<row>000000000000000001</row>"), RowOf(0, 0), "000000000000000001"},
        {"multibyte characters kept", frame("<row>ä1€0</row>"), RowOf(0, 0), "ä1€0"},
        {"blanks kept", frame("<row> 01 </row>"), RowOf(0, 0), " 01 "},
        {"row in CDATA", frame("<row><![CDATA[0110]]></row>"), RowOf(0, 0), "0110"},
        {"empty row is null", frame("<row/>"), RowOf(0, 0), kNullToString},
        {"row holding a comment", frame("<row><!--x--></row>"), RowOf(0, 0), kNotSingleText},
        {"row 7 of seven", frame(Rows(7, "1")), RowOf(0, 7), "EListError: Listenindex überschreitet das Maximum (7)"},
        {"row 6 of seven", frame(Rows(6, "1") + "<row>last</row>"), RowOf(0, 6), "last"},
        {"row minus one", frame(Rows(8, "1")), RowOf(0, -1), "EListError: Listenindex überschreitet das Maximum (-1)"},
    });
}

// Integer attributes and the header's duration, each read on its own.
TEST(MovieView, IntegersConvertAttributesAndHeaderDuration) {
    // The numbers disagree on purpose: width says 5 while the rows are 18 characters long, and the
    // header's duration is 0 while the frame's is 300. A getter that took its value from the wrong
    // place would return a visibly different number.
    const std::string movie =
        "<blm width=\"5\" height=\"8\" bits=\"1\" channels=\"3\"><header><duration>0</duration></header>"
        "<frame duration=\"300\">" + Rows(8, std::string(18, '0')) + "</frame></blm>";
    // Text that is no integer fails differently from null: "wide" is reported as OleStr that does
    // not convert to Boolean, although an integer was asked for. The row holds on to exactly that
    // wording.
    RunReadRows({
        {"width as declared, not the row length", movie, [](IXMLBlmType& m) { return std::to_string(m.Get_Width()); }, "5"},
        {"height", movie, [](IXMLBlmType& m) { return std::to_string(m.Get_Height()); }, "8"},
        {"bits", movie, [](IXMLBlmType& m) { return std::to_string(m.Get_Bits()); }, "1"},
        {"channels", movie, [](IXMLBlmType& m) { return std::to_string(m.Get_Channels()); }, "3"},
        {"frame duration", movie, DurationOf(0), "300"},
        {"header duration apart from the frame's", movie,
         [](IXMLBlmType& m) { return std::to_string(m.Get_Header()->Get_Duration()); }, "0"},
        {"width missing", "<blm/>", [](IXMLBlmType& m) { return std::to_string(m.Get_Width()); }, kNullToInteger},
        {"bits empty", "<blm bits=\"\"/>", [](IXMLBlmType& m) { return std::to_string(m.Get_Bits()); }, kNullToInteger},
        {"width not an integer", "<blm width=\"wide\"/>", [](IXMLBlmType& m) { return std::to_string(m.Get_Width()); },
         "EVariantTypeCastError: Variante des Typs (OleStr) konnte nicht in Typ (Boolean) konvertiert werden"},
        {"frame without duration", "<blm><frame/></blm>", DurationOf(0), kNullToInteger},
        {"header duration missing", "<blm><header/></blm>",
         [](IXMLBlmType& m) { return std::to_string(m.Get_Header()->Get_Duration()); }, kNullToInteger},
        {"header duration empty", "<blm><header><duration/></header></blm>",
         [](IXMLBlmType& m) { return std::to_string(m.Get_Header()->Get_Duration()); }, kNullToInteger},
    });
}

// The six texts joined by "|", read in this order (reads may add elements).
std::string HeaderTexts(IXMLBlmType& m) {
    // The title opens the string without a bar and the five texts after it bring one each, so six
    // empty texts give "|||||". The getters in the loop must share one signature to stand in the
    // same list, which shuts out the integer Get_Duration.
    const auto h = m.Get_Header();
    std::string texts = h->Get_Title();
    for (const auto read : {&IXMLHeaderType::Get_Description, &IXMLHeaderType::Get_Creator,
                            &IXMLHeaderType::Get_Author, &IXMLHeaderType::Get_Email, &IXMLHeaderType::Get_Loop})
        texts += "|" + ((*h).*read)();
    return texts;
}

// The six header texts: the first element of each name, empty when missing.
TEST(MovieView, HeaderTextsReadTheFirstElementOfTheirName) {
    // In the first row <loop> leads in the file but comes last in the result, so the lookup has to
    // go by name and not by position. In the last row the title's failure ends the whole read, so
    // the result is the failure alone, without bars.
    RunReadRows({
        {"all six",
         "<blm><header><loop>yes</loop><title>T</title><description>D</description><creator>C</creator>"
         "<author>A</author><email>e@x</email></header></blm>",
         HeaderTexts, "T|D|C|A|e@x|yes"},
        {"no header: six empty texts", "<blm width=\"18\"/>", HeaderTexts, "|||||"},
        {"empty title reads empty", "<blm><header><title/></header></blm>", HeaderTexts, "|||||"},
        {"two headers: the first counts", "<blm><header><title>1</title></header><header><title>2</title></header></blm>",
         HeaderTexts, "1|||||"},
        {"title holding an element", "<blm><header><title><b/></title></header></blm>", HeaderTexts, kNotSingleText},
    });
}

// The movie as the player reads it: everything it shows and plays, from a
// file without channels.
TEST(MovieView, ExampleMovieReadsCompletelyWithoutChannels) {
    // Both stripes are 18 characters long, matching the declared width, and each is the other with
    // 0 and 1 swapped.
    const std::string a = "101010101010101010";
    const std::string b = "010101010101010101";
    OpenedDocument document("<blm width=\"18\" height=\"8\" bits=\"1\">\n"
                            "  <header>\n    <title>Stripes</title>\n    <description>Two frames</description>\n"
                            "    <creator/>\n    <author/>\n    <email/>\n    <loop/>\n"
                            "    <duration>0</duration>\n  </header>\n"
                            "  <frame duration=\"300\">" + Rows(4, a + "</row><row>" + b) + "</frame>\n"
                            "  <frame duration=\"250\">" + Rows(4, b + "</row><row>" + a) + "</frame>\n"
                            "</blm>\n",
                            "movie.xml");
    const auto movie = GetBlm(document);
    EXPECT_EQ(movie->Get_Width(), 18);
    EXPECT_EQ(movie->Get_Height(), 8);
    EXPECT_EQ(movie->Get_Bits(), 1);
    EXPECT_EQ(HeaderTexts(*movie), "Stripes|Two frames||||");
    EXPECT_EQ(movie->Get_Header()->Get_Duration(), 0);
    // This one is an ASSERT because the loop below asks for frames 0 and 1; with a wrong count it
    // would run into index failures that hide the cause.
    ASSERT_EQ(movie->Get_Frame()->GetCount(), 2);
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const auto frame = movie->Get_Frame()->Get_Item(f);
        EXPECT_EQ(frame->GetCount(), 8);
        // The sum of row and frame picks the stripe: frame 0 starts with a (0 + 0 is even), frame
        // 1 with b (0 + 1 is odd), and the rows alternate from there.
        for (int r = 0; r < 8; ++r) EXPECT_EQ(frame->Get_Row(r), (r + f) % 2 == 0 ? a : b);
        EXPECT_EQ(frame->Get_Duration(), f == 0 ? 300 : 250);
    }
}

// Only a root named exactly "blm" (or with a prefix) has the view.
TEST(MovieView, BindingNeedsTheRootBlm) {
    const struct {
        const char* name;
        std::string file;
        std::string failure;
    } rows[] = {
        {"blm", "<blm/>", kNoFailure},
        {"prefixed blm", "<m:blm xmlns:m=\"urn:x\"/>", kNoFailure},
        {"another name", "<playlist/>", "EIntfCastError: Schnittstelle nicht unterstützt"},
        {"other case", "<BLM/>", "EIntfCastError: Schnittstelle nicht unterstützt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document(row.file, "movie.xml");
        EXPECT_EQ(FailureOf([&] { GetBlm(document); }), row.failure);
    }
}

// A document without root gets an empty <blm>: no frames, empty texts, and
// the attributes fail as missing ones do.
TEST(MovieView, BindingAnEmptyDocumentAddsAnEmptyBlm) {
    // Activated with nothing loaded, the document is open but has no root, so GetBlm has to create
    // the <blm> itself.
    xml::TXMLDocument document;
    document.SetActive(true);
    const auto movie = GetBlm(document);
    EXPECT_EQ(movie->Get_Frame()->GetCount(), 0);
    EXPECT_EQ(HeaderTexts(*movie), "|||||");
    EXPECT_EQ(FailureOf([&] { movie->Get_Width(); }), kNullToInteger);
    // The tree shows the trail of the three reads above. Counting frames added nothing,
    // HeaderTexts added the header and its six texts in reading order, and Get_Width left width=""
    // although it failed. What was not read, such as height or the header's duration, is absent.
    EXPECT_EQ(InMemory(document, "blm"),
              "<blm width=\"\"><header><title></title><description></description><creator></creator><author></author>"
              "<email></email><loop></loop></header></blm>");
}

// Reads add what they miss, empty, in memory.
TEST(MovieView, ReadsAddMissingNodesInMemory) {
    const struct {
        const char* name;
        std::string file;
        std::function<void(IXMLBlmType&)> read;
        std::string inMemory;
    } rows[] = {
        {"attribute", "<blm bits=\"1\"/>", [](IXMLBlmType& m) { FailureOf([&] { m.Get_Width(); }); },
         "<blm bits=\"1\" width=\"\"/>"},
        {"frame duration", "<blm><frame><row>1</row></frame></blm>",
         [](IXMLBlmType& m) { FailureOf([&] { m.Get_Frame()->Get_Item(0)->Get_Duration(); }); },
         "<blm><frame duration=\"\"><row>1</row></frame></blm>"},
        {"header after the frames", "<blm><frame/></blm>", [](IXMLBlmType& m) { m.Get_Header()->Get_Title(); },
         "<blm><frame/><header><title></title></header></blm>"},
        {"empty row gets an empty text", "<blm><frame><row/></frame></blm>",
         [](IXMLBlmType& m) { FailureOf([&] { m.Get_Frame()->Get_Item(0)->Get_Row(0); }); },
         "<blm><frame><row></row></frame></blm>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document(row.file, "movie.xml");
        // Nothing catches a failure here, so rows whose read is bound to fail wrap it in FailureOf
        // themselves. The expected trees tell <row/> from <row></row>: the second form shows that
        // an empty text was added.
        row.read(*GetBlm(document));
        EXPECT_EQ(InMemory(document, "blm"), row.inMemory);
    }
}

// Setters, Add and Insert change the document in memory.
TEST(MovieView, WritesChangeTheDocument) {
    // A row checks a write twice, through the value read back and through the tree. Insert
    // positions count comments and other elements too: in <!--c--><row>1</row>, Insert(1, "x")
    // lands behind the comment, and the new row then has row index 0.
    const struct {
        const char* name;
        std::string file;
        std::function<std::string(IXMLBlmType&)> write;  // returns a read after the write
        std::string result;
        std::string inMemory;
    } rows[] = {
        {"attributes as decimal", "<blm width=\"5\"/>",
         [](IXMLBlmType& m) {
             // The existing width keeps its place and the other three attributes are appended in
             // the order they are set. The -1 for bits is written as it stands, without a range
             // check.
             m.Set_Width(18);
             m.Set_Height(8);
             m.Set_Bits(-1);
             m.Set_Channels(0);
             return std::to_string(m.Get_Width());
         },
         "18", "<blm width=\"18\" height=\"8\" bits=\"-1\" channels=\"0\"/>"},
        {"header texts and duration", "<blm/>",
         [](IXMLBlmType& m) {
             // The setters create the elements in calling order, so duration ends up last.
             // HeaderTexts then finds its six texts present and adds nothing; the 40 is checked
             // through the tree alone.
             const auto h = m.Get_Header();
             h->Set_Title("T");
             h->Set_Description("D");
             h->Set_Creator("C");
             h->Set_Author("A");
             h->Set_Email("E");
             h->Set_Loop("L");
             h->Set_Duration(40);
             return HeaderTexts(m);
         },
         "T|D|C|A|E|L",
         "<blm><header><title>T</title><description>D</description><creator>C</creator><author>A</author>"
         "<email>E</email><loop>L</loop><duration>40</duration></header></blm>"},
        {"frame duration", "<blm><frame duration=\"1\"/></blm>",
         [](IXMLBlmType& m) { m.Get_Frame()->Get_Item(0)->Set_Duration(300); return DurationOf(0)(m); }, "300",
         "<blm><frame duration=\"300\"/></blm>"},
        {"Add on a frame appends a row holding the text", "<blm><frame><row>1</row><!--c--></frame></blm>",
         [](IXMLBlmType& m) { m.Get_Frame()->Get_Item(0)->Add("0101"); return RowOf(0, 1)(m); }, "0101",
         "<blm><frame><row>1</row><!--c--><row>0101</row></frame></blm>"},
        {"Insert on a frame counts all children", "<blm><frame><!--c--><row>1</row></frame></blm>",
         [](IXMLBlmType& m) { m.Get_Frame()->Get_Item(0)->Insert(1, "x"); return RowOf(0, 0)(m); }, "x",
         "<blm><frame><!--c--><row>x</row><row>1</row></frame></blm>"},
        {"Add on the list appends an empty frame", "<blm><frame/><header/></blm>",
         [](IXMLBlmType& m) {
             // The list is taken before Add runs on a second one from Get_Frame. That it then
             // counts 2 shows that a list is a live view and not a snapshot.
             const auto list = m.Get_Frame();
             m.Get_Frame()->Add();
             return std::to_string(list->GetCount());
         },
         "2", "<blm><frame/><header/><frame/></blm>"},
        {"Insert on the list counts all children", "<blm><header/><frame duration=\"1\"/></blm>",
         [](IXMLBlmType& m) { m.Get_Frame()->Insert(1)->Set_Duration(2); return DurationOf(0)(m); }, "2",
         "<blm><header/><frame duration=\"2\"/><frame duration=\"1\"/></blm>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenedDocument document(row.file, "movie.xml");
        // The write must come first, since InMemory on the next line reads the tree it leaves
        // behind. Unlike in RunReadRows, GetBlm is inside OutcomeOf here, so a failed binding
        // would appear as the row's result.
        EXPECT_EQ(OutcomeOf([&] { return row.write(*GetBlm(document)); }), row.result);
        EXPECT_EQ(InMemory(document, "blm"), row.inMemory);
    }
}

}  // namespace
}  // namespace movie
