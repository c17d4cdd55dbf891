// "Play Playlist": the playlist from entry 0, each entry played its replay
// count plus once, the next entry read from the playlist as it is then.
#include <optional>

#include "PlaybackFixture.h"
#include "TimerTicks.h"

namespace {

using testsupport::Cat;
using testsupport::Entry;
using testsupport::PlaylistXml;
using testsupport::WordMovie;

// Drives the playlist run by pressing Button5 and checks which frames reach the output, in what
// order, and where Unit1's globals PlaylistIndex and ReplaysLeft end up. Each test starts a window
// on a given playlist through StartOn, presses, and compares Stretches(), the record of what
// played, with a list built from Frames(first, last, base). The bases 0, 8 and 16 tell the movies
// apart. Memo1 gains 11 lines per movie opened, so its size counts the loads. PlaylistIndex is -3
// until the first tick or a press loads entry 0.
class SequencingTest : public testsupport::PlaybackFixture {
protected:
    // The window started on `entries` before its first tick, with movies told
    // apart by their words: a (2 frames) from 0, b from 8, c from 16.
    void StartOn(const std::vector<Entry>& entries) {
        // All four files are written for every test, whichever entries it lists. notblm.xml is
        // well-formed but has the wrong root, and missing.xml is left out on purpose; the failure
        // rows need both.
        StartStopped(entries, {{"a.xml", WordMovie(2, 0)},
                               {"b.xml", WordMovie(1, 8)},
                               {"c.xml", WordMovie(1, 16)},
                               {"notblm.xml", "<notblm/>"}});
        Watch();
    }
};

TEST_F(SequencingTest, EachEntryPlaysItsReplaysPlusOnceAndAgainOnTheNextPress) {
    struct Row {
        // memoLinesPerPress is 11 times the entries loaded: a replay does not load its movie
        // again, so 1, 0 and 2 replays give six plays but 33 lines.
        const char* name;
        std::vector<Entry> entries;
        std::vector<std::string> played;
        int lastIndex, replaysAfter, memoLinesPerPress;
    };
    // A negative count is not counted down: -5 plays once and is still -5 afterwards.
    const Row rows[] = {
        {"replays 1, 0 and 2",
         {{"a", "a.xml", "1"}, {"b", "b.xml", "0"}, {"c", "c.xml", "2"}},
         Cat({Frames(0, 1, 0), Frames(0, 1, 0), Frames(0, 0, 8), Frames(0, 0, 16), Frames(0, 0, 16),
              Frames(0, 0, 16)}),
         2,
         0,
         33},
        {"replay -5 plays once", {{"a", "a.xml", "-5"}}, Frames(0, 1, 0), 0, -5, 11},
        {"the same file twice is opened and listed twice", {{"a", "a.xml", "0"}, {"a2", "a.xml", "0"}},
         Cat({Frames(0, 1, 0), Frames(0, 1, 0)}), 1, 0, 22},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartOn(row.entries);
        for (int press = 1; press <= 2; ++press) {
            SCOPED_TRACE(press);
            // The record is emptied for each press but Memo1 is not, hence press *
            // memoLinesPerPress below.
            seen.clear();
            // A value other than 0, so that the "0" expected afterwards shows a change.
            form->Edit9->setText("1");

            // The whole run happens inside click(), so the results can be read as soon as it
            // returns.
            form->Button5->click();

            EXPECT_EQ(Stretches(), row.played);
            EXPECT_EQ(Unit1::PlaylistIndex, row.lastIndex);
            EXPECT_EQ(Unit1::ReplaysLeft, row.replaysAfter);
            EXPECT_EQ(form->Edit9->text(), "0");
            EXPECT_EQ(Memo1().size(), press * row.memoLinesPerPress);
            EXPECT_TRUE(reports.shown.empty());
        }
    }
}

TEST_F(SequencingTest, APressBeforeTheFirstTickKeepsTheTickFromLoadingAgain) {
    StartOn({{"a", "a.xml", "0"}});
    ASSERT_EQ(Unit1::PlaylistIndex, -3);

    form->Button5->click();
    EXPECT_EQ(Stretches(), Frames(0, 1, 0));
    EXPECT_EQ(Unit1::PlaylistIndex, 0);

    // With the index at 0 the ticks skip the first-entry step: Memo1 stays at one load's 11 lines,
    // and Memo2 still lists the entry once.
    form->Timer1Timer();
    form->Timer1Timer();
    EXPECT_EQ(Memo1().size(), 11);
    EXPECT_EQ(Memo2(), QStringList{"Nr.:1 a"});
    EXPECT_EQ(Unit1::PlaylistIndex, 0);
}

TEST_F(SequencingTest, APressWhileHaltedLoadsEntryZeroAndWaitsForWeiter) {
    StartOn({{"a", "a.xml", "3"}, {"b", "b.xml", "0"}});
    form->Timer1Timer();  // the first tick: entry 0 loaded, index 0
    // Stopped so that no timer tick interferes with the counts below.
    form->Timer1->stop();
    // Moved off 0 by hand; otherwise the 0 expected below could be left over from the tick.
    Unit1::PlaylistIndex = 1;
    form->Button2->click();
    form->Edit9->setText("7");

    form->Button5->click();

    EXPECT_TRUE(card.calls.empty());
    EXPECT_EQ(form->Edit9->text(), "0");
    EXPECT_EQ(Unit1::PlaylistIndex, 0);
    EXPECT_EQ(Unit1::ReplaysLeft, 3);
    // 11 lines from the tick and 11 from the press, which loads entry 0 again although it was
    // already open.
    EXPECT_EQ(Memo1().size(), 22);

    // The second click on Button2 resumes, and the waiting run plays out within it: a 3 + 1 times,
    // then b once.
    form->Button2->click();

    EXPECT_EQ(Stretches(), Cat({Frames(0, 1, 0), Frames(0, 1, 0), Frames(0, 1, 0), Frames(0, 1, 0), Frames(0, 0, 8)}));
    EXPECT_TRUE(reports.shown.empty());
}

// The playlist rewritten during a run and re-read by a refresh tick inside a
// wait: the step to the next entry reads it as it is then.
TEST_F(SequencingTest, TheNextEntryIsReadFromThePlaylistAsItIsThen) {
    struct Row {
        const char* name;
        std::vector<Entry> entries;
        // Counted over the whole run at 18 columns a frame: 18 + 1 falls in a's second frame, 2 *
        // 18 + 1 in b's only one.
        int changeAtColumn;
        std::vector<Entry> changedTo;
        std::vector<std::string> played;
        int lastIndex;
        QStringList listed;
    };
    // The step goes by index, not by entry. In the last row a plays at index 0 when c is inserted
    // before it; index 1 is then a again and index 2 is b, so c is not played.
    const Row rows[] = {
        {"an entry appended while the last plays is played next", {{"a", "a.xml", "0"}}, 18 + 1,
         {{"a", "a.xml", "0"}, {"c", "c.xml", "1"}}, Cat({Frames(0, 1, 0), Frames(0, 0, 16), Frames(0, 0, 16)}), 1,
         QStringList{"Nr.:1 a", "Nr.:2 c"}},
        {"shrunk below the current entry: the run ends after it",
         {{"a", "a.xml", "0"}, {"b", "b.xml", "0"}, {"c", "c.xml", "0"}}, 2 * 18 + 1, {{"a", "a.xml", "0"}},
         Cat({Frames(0, 1, 0), Frames(0, 0, 8)}), 1, QStringList{"Nr.:1 a"}},
        {"an entry inserted before the current one shifts which comes next",
         {{"a", "a.xml", "0"}, {"b", "b.xml", "0"}}, 18 + 1,
         {{"c", "c.xml", "0"}, {"a", "a.xml", "0"}, {"b", "b.xml", "0"}},
         Cat({Frames(0, 1, 0), Frames(0, 1, 0), Frames(0, 0, 8)}), 2, QStringList{"Nr.:1 c", "Nr.:2 a", "Nr.:3 b"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartOn(row.entries);
        // Lives outside the callback because its destructor disconnects it: destroyed before the
        // tick, it would leave the timer at interval 0 and never set fired.
        std::optional<testsupport::NextTickNow> tick;
        Watch([&](int column) {
            if (column != row.changeAtColumn) return;
            Write("playlist.xml", PlaylistXml("P", row.changedTo));
            // A refresh tick, dispatched inside the wait that follows.
            tick.emplace(form->Timer1);
        });

        form->Button5->click();

        // Without the tick the window would not have re-read the file, and the checks below would
        // say nothing about the change.
        ASSERT_TRUE(tick && tick->fired);
        EXPECT_EQ(Stretches(), row.played);
        EXPECT_EQ(Unit1::PlaylistIndex, row.lastIndex);
        EXPECT_EQ(Memo2(), row.listed);
        EXPECT_TRUE(reports.shown.empty());
    }
}

TEST_F(SequencingTest, APressThatFailsLeavesThePositionAndPlaysNothing) {
    struct Row {
        const char* name;
        std::vector<Entry> entries;
        std::string loadedBefore;  // opened into the movie document first, when named
        QString report;            // none: it plays
        bool documentOpen;
        int playlistIndex, replaysLeft, memoLines;
        std::vector<std::string> played;
    };
    // The index moves once the movie is loaded but before the replay count is converted, so "x"
    // leaves index 0 with ReplaysLeft untouched. In the last row the 22 lines are the earlier load
    // plus the reopening.
    const Row rows[] = {
        {"empty playlist: the movie document is closed", {}, "a.xml",
         "Listenindex überschreitet das Maximum (0)", false, -3, 4, 11, {}},
        {"movie missing: the document stays closed", {{"m", "missing.xml", "0"}}, "a.xml",
         "Das System kann die angegebene Datei nicht finden\nLinie: 0\n", false, -3, 4, 11, {}},
        {"root not blm: the document stays open", {{"n", "notblm.xml", "0"}}, "a.xml",
         "Schnittstelle nicht unterstützt.", true, -3, 4, 11, {}},
        {"replay not a number: fails after the load", {{"b", "b.xml", "x"}}, "",
         "Variante des Typs (OleStr) konnte nicht in Typ (Boolean) konvertiert werden.", true, 0, 4, 11, {}},
        {"empty path, never a file name", {{"e", "", "0"}}, "", "FileName muss angegeben werden.", false, -3, 4, 0,
         {}},
        {"empty path: the file opened last is opened again and plays", {{"e", "", "0"}}, "a.xml", "", true, 0, 0, 22,
         Frames(0, 1, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new start per row puts PlaylistIndex back to -3, even after a row that ended at 0.
        StartOn(row.entries);
        // Adds 11 lines to Memo1 itself. Skipped when unnamed, since one row needs a document that
        // has not yet had a file name.
        if (!row.loadedBefore.empty()) form->XMLDocument1.LoadFile(row.loadedBefore);
        // A marker: still 4 afterwards means the press failed before setting the count.
        Unit1::ReplaysLeft = 4;

        form->Button5->click();

        EXPECT_EQ(reports.Texts(), row.report.isEmpty() ? QStringList{} : QStringList{row.report});
        EXPECT_EQ(form->XMLDocument1.Active(), row.documentOpen);
        EXPECT_EQ(Unit1::PlaylistIndex, row.playlistIndex);
        EXPECT_EQ(Unit1::ReplaysLeft, row.replaysLeft);
        EXPECT_EQ(Memo1().size(), row.memoLines);
        EXPECT_EQ(Stretches(), row.played);
    }
}

}  // namespace
