// Start-up: the playlist is listed while the window is built, the first
// movie only at the first tick; the listings' texts; failures that end the
// start; a playlist without entries.
#include <filesystem>

#include "PlayerFixture.h"
#include "QtPrinters.h"
#include "TimerTicks.h"
#include "support/Failure.h"

namespace {

using testsupport::FailureOf;
using testsupport::FireTick;
using testsupport::MovieXml;
using testsupport::NumberedFrames;
using testsupport::PlayerTest;
using testsupport::PlaylistXml;

using StartupTest = PlayerTest;

struct AtTick {
    int memo1Lines;
    std::int32_t playlistIndex;
};

TEST_F(StartupTest, PlaylistListedBeforeFormCreateFirstMovieAtFirstTick) {
    Write("playlist.xml", PlaylistXml("Meine Liste", {{"Erster", "erster.xml", "0"}, {"Zweiter", "zweiter.xml", "2"}}));
    Write("erster.xml", MovieXml(NumberedFrames(2), 100, "Erster Film"));
    QElapsedTimer clock;
    clock.start();
    Start();

    // Listed inside the build; FormCreate ran after the listing.
    EXPECT_EQ(form->Label2->text(), "Meine Liste");
    EXPECT_EQ(Memo2(), QStringList({"Nr.:1 Erster", "Nr.:2 Zweiter"}));
    EXPECT_EQ(Unit1::PlaylistIndex, -3);
    EXPECT_TRUE(Memo1().isEmpty());
    EXPECT_EQ(Unit1::Movie, nullptr);
    EXPECT_FALSE(form->XMLDocument1.Active());

    // The first-entry step must leave these alone.
    Unit1::ReplaysLeft = 5;
    form->Edit9->setText("3");
    testsupport::TickLog<AtTick> log(form->Timer1, clock,
                                     [this] { return AtTick{static_cast<int>(Memo1().size()), Unit1::PlaylistIndex}; });
    qint64 firstListedMs = -1;
    QObject connection;  // ends the watch with the test's locals
    QObject::connect(form->Memo1, &QPlainTextEdit::textChanged, &connection, [&] {
        if (firstListedMs < 0) firstListedMs = clock.elapsed();
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !log.ticks.empty(); }, 5000));

    // One interval after the timer started, never before, and at that tick.
    EXPECT_GE(log.ticks[0].ms, 990);
    EXPECT_GE(firstListedMs, 990);
    EXPECT_LE(firstListedMs, log.ticks[0].ms);
    EXPECT_EQ(log.ticks[0].seen.memo1Lines, 11);
    EXPECT_EQ(log.ticks[0].seen.playlistIndex, 0);
    EXPECT_EQ(Memo1().value(0), "Title:Erster Film");
    EXPECT_NE(Unit1::Movie, nullptr);
    EXPECT_TRUE(form->XMLDocument1.Active());
    EXPECT_EQ(Unit1::ReplaysLeft, 5);
    EXPECT_EQ(form->Edit9->text(), "3");
    EXPECT_EQ(Memo2(), QStringList({"Nr.:1 Erster", "Nr.:2 Zweiter"}));
    // Loading is not playing.
    EXPECT_TRUE(card.calls.empty());
    EXPECT_TRUE(reports.shown.empty());
}

// The movie info listing, line by line, of the first entry's movie.
TEST_F(StartupTest, MovieInfoLines) {
    struct Row {
        const char* name;
        std::string movie;
        QStringList lines;
    };
    const Row rows[] = {
        {"every value after its label, loop as text, channels not shown",
         "<blm width=\"32\" height=\"16\" bits=\"4\" channels=\"3\"><header><title>Sonnenaufgang</title>"
         "<description>Rot und Gelb</description><creator>BLM Editor 1.0</creator><author>Anna</author>"
         "<email>anna@example.org</email><loop>007</loop><duration>-40</duration></header>"
         "<frame duration=\"100\"><row>0</row></frame><frame duration=\"100\"><row>1</row></frame>"
         "<frame duration=\"100\"><row>0</row></frame></blm>",
         {"Title:Sonnenaufgang", "Description:Rot und Gelb", "Creator:BLM Editor 1.0", "Author:Anna",
          "Email:anna@example.org", "Loop:007", "Duration:-40", "Frames:3", "Width:32", "Height:16", "bit:4"}},
        {"empty title gives the label alone",
         MovieXml(NumberedFrames(1), 100, ""),
         {"Title:", "Description:", "Creator:", "Author:", "Email:", "Loop:", "Duration:0", "Frames:1", "Width:18",
          "Height:8", "bit:1"}},
        {"umlauts stay umlauts",
         MovieXml({}, 100, "Grüße aus Köln"),
         {"Title:Grüße aus Köln", "Description:", "Creator:", "Author:", "Email:", "Loop:", "Duration:0",
          "Frames:0", "Width:18", "Height:8", "bit:1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        form.reset();
        Write("playlist.xml", PlaylistXml("L", {{"a", "film.xml", "0"}}));
        Write("film.xml", row.movie);
        Start();
        FireTick(form->Timer1);
        EXPECT_EQ(Memo1(), row.lines);
        EXPECT_TRUE(reports.shown.empty());
    }
}

// Memo1 is never cleared: each open appends below the ones before.
TEST_F(StartupTest, ThreeMovieOpensGiveThirtyThreeLinesOldestFirst) {
    Write("playlist.xml", PlaylistXml("L", {{"a", "a.xml", "0"}}));
    Write("a.xml", MovieXml(NumberedFrames(1), 100, "A"));
    Write("b.xml", MovieXml(NumberedFrames(2), 100, "B"));
    Write("c.xml", MovieXml(NumberedFrames(3), 100, "C"));
    Start();
    FireTick(form->Timer1);
    form->XMLDocument1.LoadFile("b.xml");
    form->XMLDocument1.LoadFile("c.xml");
    const QStringList lines = Memo1();
    ASSERT_EQ(lines.size(), 33);
    EXPECT_EQ(lines[0], "Title:A");
    EXPECT_EQ(lines[7], "Frames:1");
    EXPECT_EQ(lines[11], "Title:B");
    EXPECT_EQ(lines[18], "Frames:2");
    EXPECT_EQ(lines[22], "Title:C");
    EXPECT_EQ(lines[29], "Frames:3");
    EXPECT_EQ(lines[32], "bit:1");
}

// A player left running for weeks opens movie after movie: the info memo
// keeps its newest 10,000 lines, oldest first, and drops those before.
TEST_F(StartupTest, MovieInfoKeepsItsNewestTenThousandLines) {
    Write("playlist.xml", PlaylistXml("L", {{"a", "m.xml", "0"}}));
    Start();
    form->Timer1->stop();
    for (int load = 0; load < 1000; ++load) {
        Write("m.xml", MovieXml(NumberedFrames(1), 100, std::to_string(load)));
        form->XMLDocument1.LoadFile("m.xml");
    }
    const QStringList lines = Memo1();
    // 11,000 lines made: the first 90 movies' and 10 of the 91st's are gone.
    ASSERT_EQ(lines.size(), 10000);
    EXPECT_EQ(lines.first(), "bit:1");
    EXPECT_EQ(lines[1], "Title:91");
    EXPECT_EQ(lines[lines.size() - 11], "Title:999");
    EXPECT_EQ(lines.last(), "bit:1");
    EXPECT_TRUE(reports.shown.empty());
}

// Names read from a file are shown character for character, never as markup
// (an image tag would make the window read files).
TEST_F(StartupTest, TextsFromFilesShowAsPlainText) {
    const QString name = "<b>Fett</b><img src=\"bild.png\">";
    Write("playlist.xml",
          PlaylistXml("&lt;b&gt;Fett&lt;/b&gt;&lt;img src=&quot;bild.png&quot;&gt;", {{"&lt;i&gt;a&lt;/i&gt;", "a.xml", "0"}}));
    Start();
    EXPECT_EQ(form->Label2->text(), name);
    EXPECT_EQ(Memo2(), QStringList{"Nr.:1 <i>a</i>"});
    QLabel asText(name);
    asText.setTextFormat(Qt::PlainText);
    asText.setFont(form->Label2->font());
    EXPECT_EQ(form->Label2->sizeHint(), asText.sizeHint());
    EXPECT_EQ(form->Label2->size(), asText.sizeHint());
}

// A failure while the playlist is opened and listed leaves the build: the
// window is not made and nothing is reported through the window's reports.
TEST_F(StartupTest, FailuresEndTheStart) {
    enum Shape { kMissing, kFolder, kFile };
    struct Row {
        const char* name;
        Shape shape;
        std::string content;
        const char* kind;
        const char* message;
    };
    const Row rows[] = {
        {"missing", kMissing, "", "EDOMParseError", "Das System kann die angegebene Datei nicht finden\nLinie: 0\n"},
        {"a folder, not readable", kFolder, "", "EDOMParseError",
         "Zugriff verweigert (die Datei ist ein Verzeichnis)\nLinie: 0\n"},
        {"not well-formed", kFile, "<playlist>\n<header><name>L</name></header>\n</playlis>", "EDOMParseError",
         "Das End-Tag passt nicht zum Start-Tag\nLinie: 3\n</playlis>"},
        {"root not playlist", kFile, "<liste><header><name>L</name></header></liste>", "EIntfCastError",
         "Schnittstelle nicht unterstützt"},
        {"listing fails: an entry's name holds an element", kFile,
         PlaylistXml("L", {{"a", "a.xml", "0"}, {"b<i>x</i>", "b.xml", "0"}}), "EXMLDocError",
         "Element enthält keinen einzelnen Textknoten"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(folder.File("playlist.xml"));
        if (row.shape == kFolder) std::filesystem::create_directory(folder.File("playlist.xml"));
        if (row.shape == kFile) Write("playlist.xml", row.content);
        EXPECT_EQ(FailureOf([&] { Start(); }), std::string(row.kind) + ": " + row.message);
        EXPECT_EQ(form, nullptr);
        EXPECT_TRUE(reports.shown.empty());
    }
}

// No entries: the name is shown, and the first-entry step fails at every
// tick, after closing the movie document, without leaving -3.
TEST_F(StartupTest, PlaylistWithoutEntries) {
    Write("playlist.xml", PlaylistXml("Leer", {}));
    Start();
    EXPECT_EQ(form->Label2->text(), "Leer");
    EXPECT_TRUE(Memo2().isEmpty());
    // A movie open before the ticks shows that each tick closes it first.
    Write("m.xml", MovieXml(NumberedFrames(1), 100, "M"));
    form->XMLDocument1.LoadFile("m.xml");
    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE(tick);
        FireTick(form->Timer1);
        ASSERT_EQ(reports.shown.size(), static_cast<std::size_t>(tick));
        EXPECT_EQ(reports.shown.back().first, testsupport::kReportTitle);
        // ")" sorts before ".", so no dot is added.
        EXPECT_EQ(reports.shown.back().second, "Listenindex überschreitet das Maximum (0)");
        EXPECT_EQ(Unit1::PlaylistIndex, -3);
        EXPECT_EQ(form->Label2->text(), "Leer");
        EXPECT_TRUE(Memo2().isEmpty());
        EXPECT_EQ(Memo1().size(), 11);
        EXPECT_FALSE(form->XMLDocument1.Active());
    }
}

}  // namespace
