// The refresh at every tick: failures reported tick after tick until the
// files are fixed, the playlist re-read while running, and the restart of the
// timer after a refresh.
#include <filesystem>
#include <optional>

#include "PlayerFixture.h"
#include "QtPrinters.h"
#include "TimerTicks.h"

namespace {

using testsupport::FireTick;
using testsupport::MovieXml;
using testsupport::NumberedFrames;
using testsupport::PlayerTest;
using testsupport::PlaylistXml;

using RefreshTest = PlayerTest;

// The first entry's movie cannot be loaded: every tick tries again and
// reports, PlaylistIndex stays -3; once the movie is there, the next tick
// loads it.
TEST_F(RefreshTest, FirstEntryFailsAtEveryTickUntilFixed) {
    struct Row {
        const char* name;
        const char* path;
        std::optional<std::string> movie;  // film.xml; none: missing
        const char* text;
        int linesPerTick;  // lines listed before the failure
    };
    const Row rows[] = {
        {"movie file missing", "film.xml", std::nullopt,
         "Das System kann die angegebene Datei nicht finden\nLinie: 0\n", 0},
        {"listing fails at the width", "film.xml",
         "<blm height=\"8\" bits=\"1\"><header><duration>5</duration></header></blm>",
         "Variante des Typs (Null) konnte nicht in Typ (Integer) konvertiert werden.", 8},
        {"empty path, no movie opened before", "", std::nullopt, "FileName muss angegeben werden.", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        form.reset();
        reports.shown.clear();
        std::filesystem::remove(folder.File("film.xml"));
        Write("playlist.xml", PlaylistXml("L", {{"a", row.path, "0"}}));
        if (row.movie) Write("film.xml", *row.movie);
        Start();
        for (int tick = 1; tick <= 2; ++tick) {
            SCOPED_TRACE(tick);
            FireTick(form->Timer1);
            ASSERT_EQ(reports.shown.size(), static_cast<std::size_t>(tick));
            EXPECT_EQ(reports.shown.back().first, testsupport::kReportTitle);
            EXPECT_EQ(reports.shown.back().second, row.text);
            EXPECT_EQ(Unit1::PlaylistIndex, -3);
            EXPECT_EQ(Memo1().size(), tick * row.linesPerTick);
            EXPECT_EQ(Memo2(), QStringList({"Nr.:1 a"}));
        }
        Write("playlist.xml", PlaylistXml("L", {{"a", "film.xml", "0"}}));
        Write("film.xml", MovieXml(NumberedFrames(1), 100, "Gut"));
        FireTick(form->Timer1);
        EXPECT_EQ(reports.shown.size(), 2u);
        EXPECT_EQ(Unit1::PlaylistIndex, 0);
        ASSERT_EQ(Memo1().size(), 2 * row.linesPerTick + 11);
        EXPECT_EQ(Memo1()[2 * row.linesPerTick], "Title:Gut");
    }
}

// While the playlist is gone, each tick empties Memo2 and reports; the name
// and the entries read before stay; the next tick after it is back lists it.
TEST_F(RefreshTest, PlaylistRemovedWhileRunning) {
    Write("playlist.xml", PlaylistXml("Alt", {{"a", "a.xml", "0"}, {"b", "b.xml", "1"}}));
    Write("a.xml", MovieXml(NumberedFrames(1), 100, "A"));
    Start();
    FireTick(form->Timer1);
    ASSERT_EQ(Unit1::PlaylistIndex, 0);
    ASSERT_EQ(Memo2().size(), 2);

    std::filesystem::remove(folder.File("playlist.xml"));
    for (int tick = 1; tick <= 2; ++tick) {
        SCOPED_TRACE(tick);
        FireTick(form->Timer1);
        EXPECT_TRUE(Memo2().isEmpty());
        ASSERT_EQ(reports.shown.size(), static_cast<std::size_t>(tick));
        EXPECT_EQ(reports.shown.back().second, "Das System kann die angegebene Datei nicht finden\nLinie: 0\n");
        EXPECT_EQ(form->Label2->text(), "Alt");
        ASSERT_NE(Unit1::Playlist, nullptr);
        EXPECT_EQ(Unit1::Playlist->Get_Ani()->GetCount(), 2);
        EXPECT_TRUE(form->Timer1->isActive());
    }

    Write("playlist.xml", PlaylistXml("Neu", {{"a", "a.xml", "0"}, {"b", "b.xml", "1"}, {"c", "c.xml", "0"}}));
    FireTick(form->Timer1);
    EXPECT_EQ(Memo2(), QStringList({"Nr.:1 a", "Nr.:2 b", "Nr.:3 c"}));
    EXPECT_EQ(form->Label2->text(), "Neu");
    EXPECT_EQ(reports.shown.size(), 2u);
    // The first entry was loaded once; the refresh does not load it again.
    EXPECT_EQ(Memo1().size(), 11);
    EXPECT_EQ(Unit1::PlaylistIndex, 0);
}

// An entry written to the file while the program runs is listed by the next
// real tick.
TEST_F(RefreshTest, AppendedEntryListedAtNextTick) {
    Write("playlist.xml", PlaylistXml("L", {{"a", "a.xml", "0"}}));
    Write("a.xml", MovieXml(NumberedFrames(1), 100, "A"));
    QElapsedTimer clock;
    clock.start();
    Start();
    testsupport::TickLog<QStringList> log(form->Timer1, clock, [this] { return Memo2(); });
    Write("playlist.xml", PlaylistXml("L", {{"a", "a.xml", "0"}, {"Neu", "neu.xml", "0"}}));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !log.ticks.empty(); }, 5000));
    EXPECT_EQ(log.ticks[0].seen, QStringList({"Nr.:1 a", "Nr.:2 Neu"}));
    EXPECT_TRUE(reports.shown.empty());
}

// A refresh that ends restarts the timer: the next tick comes one full
// interval after it. A failed refresh leaves the timer's schedule alone.
TEST_F(RefreshTest, RefreshRestartsTheTimer) {
    struct Row {
        const char* name;
        bool playlistThere;
    };
    const Row rows[] = {{"refresh succeeds", true}, {"refresh fails", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        form.reset();
        Write("playlist.xml", PlaylistXml("L", {{"a", "a.xml", "0"}}));
        Write("a.xml", MovieXml(NumberedFrames(1), 100, "A"));
        QElapsedTimer clock;
        clock.start();
        Start();
        testsupport::TickLog<bool> log(form->Timer1, clock, [] { return true; });
        ASSERT_TRUE(testsupport::WaitUntil([&] { return log.ticks.size() == 1; }, 5000));
        const qint64 firstTick = log.ticks[0].ms;
        if (!row.playlistThere) std::filesystem::remove(folder.File("playlist.xml"));

        ASSERT_TRUE(testsupport::WaitUntil([&] { return clock.elapsed() >= firstTick + 500; }, 5000));
        const qint64 refreshStart = clock.elapsed();
        testsupport::TickOffSchedule(form->Timer1);
        const qint64 refreshEnd = clock.elapsed();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return log.ticks.size() == 3; }, 5000));
        const qint64 nextTick = log.ticks[2].ms;
        if (row.playlistThere) {
            EXPECT_GE(nextTick - refreshEnd, 990);
            EXPECT_LT(nextTick - refreshStart, 1400);
        } else {
            EXPECT_GE(nextTick - firstTick, 990);
            EXPECT_LT(nextTick - refreshStart, 900);
        }
    }
}

}  // namespace
