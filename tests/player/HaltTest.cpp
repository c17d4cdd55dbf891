// "Halt" and "Weiter": a halt takes effect at the next frame boundary, and
// "Weiter" goes on from the frame number the halted run left in Edit9.
#include <filesystem>
#include <optional>

#include "PlaybackFixture.h"

namespace {

using testsupport::Cat;
using testsupport::MovieXml;
using testsupport::WordMovie;

// Plays small movies through the form's buttons and checks where a halt leaves the position, the
// replay count and the playlist. Button1 starts a run and returns once it has ended or halted; a
// Watch callback can click Button2 from inside that run at a chosen column, and another click
// resumes. Edit9, Unit1::ReplaysLeft and Unit1::PlaylistIndex carry the state from one run to the
// next. The recording in seen is cleared between runs, so that Stretches() tells of the later one
// alone.
class HaltTest : public testsupport::PlaybackFixture {};

TEST_F(HaltTest, HaltCompletesTheFrameAndWeiterPlaysItAgain) {
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(10, 0)}});
    Watch([&](int column) {
        // Three whole frames of 18 columns come first, so the click lands at column 59, inside
        // frame 3 counted from 0.
        if (column == 3 * 18 + 5) form->Button2->click();
    });

    form->Button1->click();

    EXPECT_EQ(Stretches(), Frames(0, 3, 0));
    // Edit9 stays at 3, not 4, although frame 3 was sent to its end; that is why Weiter shows it a
    // second time.
    EXPECT_EQ(form->Edit9->text(), "3");
    EXPECT_EQ(form->Button2->text(), "Weiter");
    EXPECT_EQ(form->RunDepth(), 0);

    seen.clear();
    Watch();
    form->Button2->click();

    EXPECT_EQ(Stretches(), Frames(3, 9, 0));
    EXPECT_EQ(form->Edit9->text(), "0");
    EXPECT_EQ(form->Button2->text(), "Halt");
    EXPECT_TRUE(reports.shown.empty());
}

TEST_F(HaltTest, HaltInTheLastFrameStillTakesTheEndStep) {
    // Halted during column 5 of the last of three frames.
    struct Row {
        const char* name;
        std::vector<testsupport::Entry> entries;
        int replaysBefore;
        int playlistIndexAfter, replaysAfter, memoLinesAfter;
        std::vector<std::string> afterWeiter;
    };
    // Memo1 holds 11 lines per load, so 22 means b was loaded too. b's 3 replays make four
    // showings after Weiter, and its 16 against a's 0 keeps the two movies' words apart.
    const Row rows[] = {
        {"a replay is counted off", {{"a", "a.xml", "0"}}, 1, 0, 0, 11, Frames(0, 2, 0)},
        {"the next entry is loaded", {{"a", "a.xml", "0"}, {"b", "b.xml", "3"}}, 0, 1, 3, 22,
         Cat({Frames(0, 1, 16), Frames(0, 1, 16), Frames(0, 1, 16), Frames(0, 1, 16)})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartLoaded(row.entries, {{"a.xml", WordMovie(3, 0)}, {"b.xml", WordMovie(2, 16)}});
        Unit1::ReplaysLeft = row.replaysBefore;
        seen.clear();
        Watch([&](int column) {
            if (column == 2 * 18 + 5) form->Button2->click();
        });

        form->Button1->click();

        EXPECT_EQ(Stretches(), Frames(0, 2, 0));
        // The end step has put the position back to 0, so Weiter begins a movie from its front
        // instead of repeating the halted frame.
        EXPECT_EQ(form->Edit9->text(), "0");
        EXPECT_EQ(Unit1::PlaylistIndex, row.playlistIndexAfter);
        EXPECT_EQ(Unit1::ReplaysLeft, row.replaysAfter);
        EXPECT_EQ(Memo1().size(), row.memoLinesAfter);

        seen.clear();
        Watch();
        form->Button2->click();

        EXPECT_EQ(Stretches(), row.afterWeiter);
        EXPECT_TRUE(reports.shown.empty());
    }
}

TEST_F(HaltTest, AMovieWithoutFramesIsPassedAlsoWhileHalted) {
    StartLoaded({{"z", "z.xml", "0"}, {"a", "a.xml", "4"}}, {{"z.xml", MovieXml({}, 0)}, {"a.xml", WordMovie(2, 0)}});
    Unit1::ReplaysLeft = 3;
    form->Button2->click();

    form->Button1->click();

    // Position 0 already equals z's frame count, so its end step runs despite the halt. Movie a
    // has two frames, so the halt holds there and nothing reaches the card.
    EXPECT_EQ(Unit1::PlaylistIndex, 1);
    EXPECT_EQ(Unit1::ReplaysLeft, 4);
    EXPECT_EQ(Memo1().size(), 22);
    EXPECT_EQ(form->Edit9->text(), "0");
    EXPECT_TRUE(card.calls.empty());
    EXPECT_TRUE(reports.shown.empty());
}

TEST_F(HaltTest, WhileHaltedAuslesenEndsAtOnce) {
    // A 3-frame movie with one replay left.
    struct Row {
        const char* name;
        QString edit9;
        QString edit9After;
        int replaysAfter;
    };
    // Position 1 is below the count of 3, so the halt stops the run before any frame or end step;
    // at 3 no frame is left to hold it.
    const Row rows[] = {
        {"inside the movie: nothing at all", "1", "1", 1},
        {"at the frame count: only the end step", "3", "0", 0},
    };
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(3, 0)}});
    // Clicked once for both rows: the halt outlasts each run, and a click inside the loop would
    // lift it in the second row.
    form->Button2->click();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Unit1::ReplaysLeft = 1;
        form->Edit9->setText(row.edit9);

        form->Button1->click();

        EXPECT_EQ(form->Edit9->text(), row.edit9After);
        EXPECT_EQ(Unit1::ReplaysLeft, row.replaysAfter);
        EXPECT_EQ(form->Button2->text(), "Weiter");
        EXPECT_TRUE(card.calls.empty());
        EXPECT_EQ(form->RunDepth(), 0);
    }
    EXPECT_TRUE(reports.shown.empty());
}

TEST_F(HaltTest, AfterAFailedLoadTheMovieHeldStillPlays) {
    // Entry b fails to load at the end of a's run; Movie keeps a.
    struct Row {
        const char* name;
        std::optional<std::string> secondFile;  // none: missing
        bool documentOpen;
        std::vector<std::string> byAuslesen;
    };
    const Row rows[] = {
        {"missing file: the document is closed, Auslesen does nothing", std::nullopt, false, {}},
        {"root not blm: the document is open, Auslesen plays a", "<notblm/>", true, Frames(0, 1, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::pair<std::string, std::string>> files = {{"a.xml", WordMovie(2, 0)}};
        if (row.secondFile) files.emplace_back("b.xml", *row.secondFile);
        // A b.xml left over from elsewhere would spoil the missing-file row, so it goes before
        // StartLoaded gets this row's files.
        std::filesystem::remove(folder.File("b.xml"));
        StartLoaded({{"a", "a.xml", "0"}, {"b", "b.xml", "0"}}, files);
        form->Button1->click();
        ASSERT_EQ(reports.shown.size(), 1u);
        ASSERT_EQ(form->XMLDocument1.Active(), row.documentOpen);
        seen.clear();
        Watch();

        form->Button1->click();
        EXPECT_EQ(Stretches(), row.byAuslesen);

        seen.clear();
        // The first click halts, the second resumes, and a plays whether or not the document is
        // open.
        form->Button2->click();
        form->Button2->click();
        EXPECT_EQ(Stretches(), Frames(0, 1, 0));
        EXPECT_EQ(Unit1::PlaylistIndex, 0);
        // Each run that plays a to its end tries b again and adds a report: 1 + 1 with the
        // document closed, 1 + 2 with it open.
        EXPECT_EQ(reports.shown.size(), row.byAuslesen.empty() ? 2u : 3u);
    }
}

}  // namespace
