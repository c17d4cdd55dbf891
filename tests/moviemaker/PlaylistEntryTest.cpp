// Appending a playlist entry: the file's own bytes kept around the new entry,
// the player's reader listing it, refusals, and atomic replacement under a
// reader that keeps opening the file.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "documents/playlist.h"
#include "moviemaker/LockedEdit.h"
#include "moviemaker/PlaylistEntry.h"
#include "moviemaker/Refusal.h"
#include "support/Failure.h"
#include "support/PlaylistListing.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

namespace {

using moviemaker::PlaylistEntry;

const PlaylistEntry kSale{"Sale", "sale.xml", "movies/sale.xml", 2};

// The entry as it is written on lines, with `indent` and `unit`.
std::string Lines(const std::string& indent, const std::string& unit, const std::string& nl = "\n",
                  const std::string& name = "Sale") {
    const std::string in = indent + unit;
    return indent + "<ani>" + nl + in + "<name>" + name + "</name>" + nl + in + "<filename>sale.xml</filename>" + nl +
           in + "<path>movies/sale.xml</path>" + nl + in + "<replay>2</replay>" + nl + indent + "</ani>" + nl;
}

const std::string kCompact =
    "<ani><name>Sale</name><filename>sale.xml</filename><path>movies/sale.xml</path><replay>2</replay></ani>";

// ASCII text as UTF-16LE.
std::string Utf16Le(const std::string& ascii) {
    std::string out;
    for (const char c : ascii) out += std::string{c, '\0'};
    return out;
}

// Everything around the entry stays byte for byte: layout, comments (one
// holding "</playlist>"), foreign elements, what follows the root.
TEST(PlaylistEntryTest, AppendsKeepingEverythingElse) {
    struct Row {
        const char* name;
        std::string before;  // the file up to where the entry goes
        std::string after;   // the rest of the file
        std::string entry;   // what goes between them
    };
    const Row rows[] = {
        {"indented, like the other entries",
         "<playlist>\n  <header>\n    <name>Shop</name>\n  </header>\n  <ani>\n    <name>A</name>\n"
         "    <path>a.xml</path>\n    <replay>0</replay>\n  </ani>\n",
         "</playlist>\n", Lines("  ", "  ")},
        {"comments, foreign elements, declaration and what follows the root",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- shop window -->\n<playlist>\n"
         "  <header><name>Shop</name></header>\n  <!-- morning -->\n"
         "  <ani><name>A</name><path>a.xml</path><replay>0</replay></ani>\n  <schedule from=\"8:00\"/>\n"
         "  <!-- evening </playlist> -->\n",
         "</playlist>\n<!-- end -->\n<?editor pos=\"3\"?>\n", Lines("  ", "  ")},
        {"all on one line stays on one line", "<playlist><header><name>P</name></header>", "</playlist>", kCompact},
        {"an empty root element", "<playlist", "\n",
         ">\n" + Lines("  ", "  ") + "</playlist>"},  // "/>" is replaced
        {"CRLF and tabs", "<playlist>\r\n\t<header><name>P</name></header>\r\n", "</playlist>\r\n",
         Lines("\t", "\t", "\r\n")},
        {"an end tag after other markup on its line moves to a line of its own",
         "<playlist>\n  <ani><name>A</name><path>a.xml</path><replay>0</replay></ani>", "</playlist>\n",
         "\n" + Lines("  ", "  ")},
        {"a byte-order mark and a deeper indentation", "\xEF\xBB\xBF<playlist>\n    <header/>\n",
         "</playlist>", Lines("    ", "    ")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TempFolder folder;
        const bool emptyRoot = row.entry.rfind(">\n", 0) == 0 && row.before == "<playlist";
        const std::string original = row.before + (emptyRoot ? "/>" : "") + row.after;
        const std::string file = folder.Write("playlist.xml", original);
        const std::string appended = moviemaker::WithEntryAppended(file, kSale);
        EXPECT_EQ(appended, row.before + row.entry + row.after);
        folder.Write("playlist.xml", appended);
        const auto listed = testsupport::ListedEntries(file);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.back(), "Sale|movies/sale.xml|2");
    }
}

// Text the entry holds is escaped, and written in the file's own encoding:
// characters that a non-Unicode encoding may lack as character references.
TEST(PlaylistEntryTest, WritesInTheFilesEncoding) {
    const PlaylistEntry entry{"M\xC3\xBCller & S\xC3\xB6hne \xE2\x82\xAC", "m.xml", "m.xml", 0};
    struct Row {
        const char* name;
        std::string before, after, entry;
    };
    const std::string refs = "<ani><name>M&#252;ller &amp; S&#246;hne &#8364;</name><filename>m.xml</filename>"
                             "<path>m.xml</path><replay>0</replay></ani>";
    const Row rows[] = {
        {"UTF-8", "<playlist><ani><name>Caf\xC3\xA9</name><path>c.xml</path><replay>0</replay></ani>", "</playlist>",
         "<ani><name>M\xC3\xBCller &amp; S\xC3\xB6hne \xE2\x82\xAC</name><filename>m.xml</filename>"
         "<path>m.xml</path><replay>0</replay></ani>"},
        {"windows-1252",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><playlist><ani><name>Caf\xE9</name><path>c.xml</path>"
         "<replay>0</replay></ani>",
         "</playlist>", refs},
        {"UTF-16LE with its mark",
         "\xFF\xFE" + Utf16Le("<playlist><ani><name>Cafe</name><path>c.xml</path><replay>0</replay></ani>"),
         Utf16Le("</playlist>"), Utf16Le(refs)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TempFolder folder;
        const std::string file = folder.Write("playlist.xml", row.before + row.after);
        const std::string appended = moviemaker::WithEntryAppended(file, entry);
        EXPECT_EQ(appended, row.before + row.entry + row.after);
        folder.Write("playlist.xml", appended);
        const auto listed = testsupport::ListedEntries(file);
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[1], "M\xC3\xBCller & S\xC3\xB6hne \xE2\x82\xAC|m.xml|0");
    }
}

// A playlist the player could not read, or not a playlist, takes no entry.
TEST(PlaylistEntryTest, RefusesWhatThePlayerWouldNotList) {
    struct Row {
        const char* name;
        std::string content;
        const char* refusal;  // the start of the line
    };
    const Row rows[] = {
        {"not well-formed", "<playlist><ani></playlist>", "the playlist '"},
        {"another root", "<movies><ani/></movies>", "the playlist '"},
        {"not UTF-8 as declared", "<playlist><name>\xFF</name></playlist>", "the playlist '"},
        {"empty", "", "the playlist '"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TempFolder folder;
        const std::string file = folder.Write("playlist.xml", row.content);
        std::string refusal = "accepted";
        try {
            moviemaker::WithEntryAppended(file, kSale);
        } catch (const moviemaker::Refusal& r) {
            refusal = r.what();
        }
        EXPECT_EQ(refusal.rfind(row.refusal, 0), 0u) << refusal;
    }
}

// An entry's texts go into the playlist as they are: text no XML file can
// hold (bytes that are not UTF-8, control characters), such as a movie's
// file name from a shell, would leave a playlist no player opens. Refused
// for a new playlist as for one that exists.
TEST(PlaylistEntryTest, RefusesTextsNoFileCanHold) {
    struct Row {
        const char* name;
        PlaylistEntry entry;
        std::string refusal;
    };
    const Row rows[] = {
        {"a path not UTF-8", {"Sale", "s\xE4le.xml", "movies/s\xE4le.xml", 0},
         "the movie's path in the playlist is not UTF-8 at byte 9"},
        {"a path with an escape character", {"Sale", "a\x1B.xml", "a\x1B.xml", 0},
         "the movie's path in the playlist holds a control character, which a movie or playlist file cannot hold"},
        {"a file name with DEL", {"Sale", "a\x7F.xml", "a.xml", 0},
         "the movie's file name holds a control character, which a movie or playlist file cannot hold"},
        {"a name cut in the middle of a character", {"Caf\xC3", "c.xml", "c.xml", 0},
         "the entry's name is not UTF-8 at byte 4"},
    };
    testsupport::TempFolder folder;
    const std::string original = "<playlist><header><name>P</name></header></playlist>";
    const std::string file = folder.Write("playlist.xml", original);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool fresh : {false, true}) {
            std::string refusal = "accepted";
            try {
                if (fresh) moviemaker::NewPlaylist("Shop", row.entry);
                else moviemaker::WithEntryAppended(file, row.entry);
            } catch (const moviemaker::Refusal& r) {
                refusal = r.what();
            }
            EXPECT_EQ(refusal, row.refusal) << (fresh ? "new playlist" : "existing playlist");
        }
    }
    EXPECT_EQ(testsupport::FileText(file), original);
}

// A new playlist holds the header the player lists and the entry.
TEST(PlaylistEntryTest, NewPlaylistHoldsHeaderAndEntry) {
    testsupport::TempFolder folder;
    const std::string file = folder.Write("playlist.xml", moviemaker::NewPlaylist("Shop", kSale));
    EXPECT_EQ(testsupport::ListedEntries(file), std::vector<std::string>{"Sale|movies/sale.xml|2"});
    xml::TXMLDocument document;
    document.LoadFile(file);
    EXPECT_EQ(playlist::GetPlaylist(document)->Get_Header()->Get_Name(), "Shop");
}

// The player re-reads the playlist every second while entries are appended:
// a reader opening it in a loop with the player's own reader sees only whole
// files, their entry counts never going back, while 500 entries are added.
TEST(PlaylistEntryTest, ReaderInALoopNeverSeesHalfAFile) {
    testsupport::TempFolder folder;
    const std::string file = folder.Write(
        "playlist.xml", "<playlist>\n  <header><name>Shop</name></header>\n  <!-- entries follow -->\n</playlist>\n");
    std::atomic<bool> writing{true};
    std::vector<std::string> failures;
    int reads = 0;
    int lastCount = 0;
    std::thread reader([&] {
        while (writing.load()) {
            const std::string failure = testsupport::FailureOf([&] {
                xml::TXMLDocument document;
                document.LoadFile(file);
                const int count = playlist::GetPlaylist(document)->Get_Ani()->GetCount();
                if (count < lastCount) failures.push_back("count went back from " + std::to_string(lastCount));
                lastCount = count;
            });
            if (failure != testsupport::kNoFailure) failures.push_back(failure);
            ++reads;
        }
    });
    for (int i = 0; i < 500; ++i) {
        const PlaylistEntry entry{"Entry " + std::to_string(i), "m.xml", "m.xml", 0};
        moviemaker::EditLocked(file, [&](bool) { return moviemaker::WithEntryAppended(file, entry); });
    }
    writing = false;
    reader.join();
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed reads, the first: " << failures.front();
    EXPECT_GT(reads, 10) << "the reader hardly ran beside the writer";
    const auto listed = testsupport::ListedEntries(file);
    ASSERT_EQ(listed.size(), 500u);
    EXPECT_EQ(listed.front(), "Entry 0|m.xml|0");
    EXPECT_EQ(listed.back(), "Entry 499|m.xml|0");
}

}  // namespace
