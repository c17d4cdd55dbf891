// Entries taken out of a playlist or put in another order, everything else
// kept byte for byte: comments, foreign elements, layout, the file's encoding.
#include <gtest/gtest.h>

#include <functional>

#include "moviemaker/Refusal.h"
#include "remote/PlaylistEdits.h"

namespace {

const std::string kHead = "<?xml version=\"1.0\"?>\n<playlist>\n  <header><name>N</name></header>\n";
const std::string kA = "  <ani><name>A</name><path>a.xml</path><replay>0</replay></ani>\n";
const std::string kB = "  <!-- B is new -->\n  <ani>\n    <name>B</name>\n    <path>b.xml</path>\n    <replay>1</replay>\n  </ani>\n";
const std::string kC = "  <foreign>kept</foreign>\n  <ani><name>C</name><path>c.xml</path><replay>2</replay></ani>\n";
const std::string kTail = "</playlist>\n<!-- after the root -->\n";

TEST(PlaylistEditsTest, RemoveTakesTheEntrysLinesOnly) {
    const std::string file = kHead + kA + kB + kC + kTail;
    const struct { int index; std::string expected; } rows[] = {
        {0, kHead + kB + kC + kTail},
        {1, kHead + kA + "  <!-- B is new -->\n" + kC + kTail},
        {2, kHead + kA + kB + "  <foreign>kept</foreign>\n" + kTail},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(remote::WithoutEntry(file, row.index), row.expected);
    }
    // An entry that shares its line with other markup leaves the rest of the line.
    EXPECT_EQ(remote::WithoutEntry("<playlist><ani><path>a</path></ani><!--x--><ani/></playlist>", 0),
              "<playlist><!--x--><ani/></playlist>");
    EXPECT_EQ(remote::WithoutEntry("<playlist>\r\n  <ani/>\r\n  <ani><name>b</name></ani>\r\n</playlist>\r\n", 1),
              "<playlist>\r\n  <ani/>\r\n</playlist>\r\n");
}

TEST(PlaylistEditsTest, ReorderMovesWholeEntries) {
    const std::string file = kHead + kA + kB + kC + kTail;
    const std::string a = "<ani><name>A</name><path>a.xml</path><replay>0</replay></ani>";
    const std::string b = "<ani>\n    <name>B</name>\n    <path>b.xml</path>\n    <replay>1</replay>\n  </ani>";
    const std::string c = "<ani><name>C</name><path>c.xml</path><replay>2</replay></ani>";
    const auto placed = [&](const std::string& x, const std::string& y, const std::string& z) {
        return kHead + "  " + x + "\n  <!-- B is new -->\n  " + y + "\n  <foreign>kept</foreign>\n  " + z + "\n" + kTail;
    };
    EXPECT_EQ(remote::WithEntriesInOrder(file, {0, 1, 2}), file);
    EXPECT_EQ(remote::WithEntriesInOrder(file, {2, 0, 1}), placed(c, a, b));
    EXPECT_EQ(remote::WithEntriesInOrder(file, {1, 0, 2}), placed(b, a, c));
    const auto listed = remote::ListPlaylist(remote::WithEntriesInOrder(file, {2, 1, 0}));
    ASSERT_EQ(listed.entries.size(), 3u);
    EXPECT_EQ(listed.entries[0].name, "C");
    EXPECT_EQ(listed.entries[2].path, "a.xml");
}

TEST(PlaylistEditsTest, RefusedEdits) {
    const std::string file = kHead + kA + kB + kTail;
    const struct { const char* name; std::function<void()> edit; } rows[] = {
        {"no such entry", [&] { remote::WithoutEntry(file, 2); }},
        {"negative entry", [&] { remote::WithoutEntry(file, -1); }},
        {"order too short", [&] { remote::WithEntriesInOrder(file, {0}); }},
        {"order names one twice", [&] { remote::WithEntriesInOrder(file, {1, 1}); }},
        {"order names one the file lacks", [&] { remote::WithEntriesInOrder(file, {0, 2}); }},
        {"another root", [&] { remote::WithoutEntry("<movie><ani/></movie>", 0); }},
        {"not well-formed", [&] { remote::WithoutEntry("<playlist><ani></playlist>", 0); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(row.edit(), moviemaker::Refusal);
    }
}

// The file's own encoding stays, its mark and the characters outside ASCII included.
TEST(PlaylistEditsTest, KeepsTheFilesEncoding) {
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<playlist>\n"
                               "  <ani><name>Gr\xfc\xdf</name></ani>\n  <ani><name>K\xf6ln</name></ani>\n</playlist>\n";
    EXPECT_EQ(remote::WithoutEntry(latin1, 0),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<playlist>\n  <ani><name>K\xf6ln</name></ani>\n</playlist>\n");
    EXPECT_EQ(remote::ListPlaylist(latin1).entries[1].name, "K\xc3\xb6ln");

    const auto utf16 = [](const std::string& ascii) {
        std::string out = "\xff\xfe";
        for (const char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    EXPECT_EQ(remote::WithEntriesInOrder(utf16("<playlist><ani><name>a</name></ani><ani><name>b</name></ani></playlist>"), {1, 0}),
              utf16("<playlist><ani><name>b</name></ani><ani><name>a</name></ani></playlist>"));
}

}  // namespace
