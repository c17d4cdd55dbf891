// Frame playback: what reaches the card and the window, frame after frame.
#include <QTimer>

#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>

#include "PlaybackFixture.h"

namespace {

using testsupport::CardCall;
using testsupport::Cat;
using testsupport::MovieXml;
using testsupport::RecordingCard;
using testsupport::RowsSending;
using testsupport::WordMovie;

// Small movies are played by clicking the window's buttons and judged by the card's calls and by
// what the fields show. StartLoaded sets up a new window with entry 0's movie; hooks on the card's
// calls then change the window in the middle of a run or note its state there, and Button1's click
// returns when the run is over. Hooks that must act inside a wait post a zero timer, because the
// hook itself runs within the card call before that wait. Replay count and playlist index are kept
// in Unit1, not in the form, so tests set and read them there.
class PlaybackTest : public testsupport::PlaybackFixture {};

// `c` counts from 1 and must not be 0, or c - 1 would wrap around. A row too short for the column
// adds nothing, so the characters of the rows after it move up: column 18 of eight rows, one of
// them with 17 characters, gives a string of seven.
std::string ColumnString(const std::vector<std::string>& rows, std::size_t c) {
    std::string s;
    for (const auto& r : rows)
        if (c <= r.size()) s += r[c - 1];
    return s;
}

std::vector<QString> RowEdits(Unit1::TForm1& f) {
    return {f.Edit1->text(), f.Edit2->text(), f.Edit3->text(), f.Edit4->text(),
            f.Edit5->text(), f.Edit6->text(), f.Edit7->text(), f.Edit8->text()};
}

std::vector<QString> AsQStrings(const std::vector<std::string>& rows) {
    std::vector<QString> out;
    for (const auto& r : rows) out.push_back(QString::fromStdString(r));
    return out;
}

TEST_F(PlaybackTest, ThreeFramesGoOutColumnByColumnAndTheRunEndsAtZero) {
    // Frame f's column c sends c - 1 + f, so a column or a frame out of place shows.
    std::vector<std::vector<std::string>> frames;
    for (int f = 0; f < 3; ++f) {
        std::vector<int> words;
        for (int c = 1; c <= 18; ++c) words.push_back(c - 1 + f);
        frames.push_back(RowsSending(words));
    }
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", MovieXml(frames, 2)}});
    Watch();

    form->Button1->click();

    std::vector<std::string> trace;
    std::vector<QString> frameShown;
    for (int f = 0; f < 3; ++f)
        for (int c = 1; c <= 18; ++c) {
            const auto column = RecordingCard::ColumnTrace(c - 1 + f);
            trace.insert(trace.end(), column.begin(), column.end());
            frameShown.push_back(QString::number(f));
        }
    EXPECT_EQ(card.Trace(), trace);
    std::vector<QString> frameAtColumn;
    for (const auto& s : seen) frameAtColumn.push_back(s.frame);
    EXPECT_EQ(frameAtColumn, frameShown);
    EXPECT_EQ(form->Edit9->text(), "0");
    // The last column stays shown: frame 2 sends 17 + 2 = 19 there, bits 0, 1 and 4, and rows 5 to
    // 7 are "1", so the text is "11001111".
    EXPECT_EQ(form->Edit10->text(), QString::fromStdString(ColumnString(frames[2], 18)));
    EXPECT_EQ(RowEdits(*form), AsQStrings(frames[2]));
    EXPECT_EQ(form->RunDepth(), 0);
    EXPECT_TRUE(reports.shown.empty());
}

TEST_F(PlaybackTest, ReplaysPlayTheMovieAgainBeforeTheNextEntry) {
    StartLoaded({{"a", "a.xml", "0"}, {"b", "b.xml", "1"}}, {{"a.xml", WordMovie(2, 0)}, {"b.xml", WordMovie(1, 16)}});
    // Entry a's own replay is 0, so the count is set by hand once the movie is loaded: one play
    // and two replays. Entry b brings its count of 1 when the run loads it.
    Unit1::ReplaysLeft = 2;
    std::vector<int> replaysAtFrame;
    Watch([&](int column) {
        if (column % 18 == 1) replaysAtFrame.push_back(Unit1::ReplaysLeft);
    });

    form->Button1->click();

    EXPECT_EQ(Stretches(), Cat({Frames(0, 1, 0), Frames(0, 1, 0), Frames(0, 1, 0), Frames(0, 0, 16), Frames(0, 0, 16)}));
    // One value for each frame: a has two frames and plays three times, giving 2, 2, 1, 1, 0, 0; b
    // has one and plays twice, giving 1, 0.
    EXPECT_EQ(replaysAtFrame, (std::vector<int>{2, 2, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(Unit1::PlaylistIndex, 1);
    EXPECT_EQ(Unit1::ReplaysLeft, 0);
    EXPECT_EQ(form->Edit9->text(), "0");
}

TEST_F(PlaybackTest, TheRunStartsAtTheFrameNumberInEdit9) {
    // A 3-frame movie with one replay left: the end-of-movie step shows as a replay.
    struct Row {
        const char* name;
        QString edit9;
        std::vector<std::string> played;
        QString edit9After;
        int replaysAfter;
    };
    // With three frames, 2 plays the last one, and 3 equals the count, so the end step comes
    // without a frame; it uses the replay, which plays frames 0 to 2. From 4 the end step is not
    // taken, and the replay is still there afterwards.
    const Row rows[] = {
        {"last frame, then the end step", "2", Cat({Frames(2, 2, 0), Frames(0, 2, 0)}), "0", 0},
        {"at the frame count: the end step at once", "3", Frames(0, 2, 0), "0", 0},
        {"past the frame count: nothing", "4", {}, "4", 1},
        {"blanks, sign and hex are numbers too", " +$1", Cat({Frames(1, 2, 0), Frames(0, 2, 0)}), "0", 0},
    };
    // One window serves all rows: no row moves the playlist on, so the log, the replay count and
    // Edit9 are what must be set again.
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(3, 0)}});
    Watch();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        seen.clear();
        Unit1::ReplaysLeft = 1;
        form->Edit9->setText(row.edit9);

        form->Button1->click();

        EXPECT_EQ(Stretches(), row.played);
        EXPECT_EQ(form->Edit9->text(), row.edit9After);
        EXPECT_EQ(Unit1::ReplaysLeft, row.replaysAfter);
        EXPECT_TRUE(reports.shown.empty());
    }
}

TEST_F(PlaybackTest, ANumberTypedDuringAFrameChoosesTheNext) {
    // Typed at column 9 of frame 5 of 10, which completes; entry b shows whether the end step ran.
    struct Row {
        const char* name;
        QString typed;
        std::vector<std::string> played;
        QString edit9After;
        int playlistIndexAfter;
    };
    // At the end of a frame the run goes on from the number in Edit9 plus one: 0 leads to 1; 9
    // leads to 10, which is the frame count and brings the end step; 12 leads to 13, which is past
    // it. The log splits frame 5 nine and nine, because column 9 is logged before the text
    // changes.
    const Row rows[] = {
        {"0: frame 1 follows", "0", Cat({Frames(0, 4, 0), {"1/5/5*9", "1/0/5*9"}, Frames(1, 9, 0), Frames(0, 0, 16)}),
         "0", 1},
        {"9: the movie's end follows", "9", Cat({Frames(0, 4, 0), {"1/5/5*9", "1/9/5*9"}, Frames(0, 0, 16)}), "0", 1},
        {"12: the run ends without the end step", "12", Cat({Frames(0, 4, 0), {"1/5/5*9", "1/12/5*9"}}), "12", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Loaded anew for each row, since a run that reaches b leaves the playlist index at 1.
        StartLoaded({{"a", "a.xml", "0"}, {"b", "b.xml", "0"}},
                    {{"a.xml", WordMovie(10, 0)}, {"b.xml", WordMovie(1, 16)}});
        seen.clear();
        Watch([&](int column) {
            if (column == 5 * 18 + 9) form->Edit9->setText(row.typed);
        });

        form->Button1->click();

        EXPECT_EQ(Stretches(), row.played);
        EXPECT_EQ(form->Edit9->text(), row.edit9After);
        EXPECT_EQ(Unit1::PlaylistIndex, row.playlistIndexAfter);
        EXPECT_TRUE(reports.shown.empty());
    }
}

TEST_F(PlaybackTest, AColumnTakesTheCharactersAtItsPositionInRowOrder) {
    // One frame; the window shows whole rows and the column string, the card gets the first five characters.
    struct Row {
        const char* name;
        std::vector<std::string> rows;
        std::vector<int> words;
        int column;
        std::string columnString;
    };
    const std::string zeros(18, '0');
    auto with = [&](std::string row, std::size_t c, char ch) {
        row[c - 1] = ch;
        return row;
    };
    std::vector<int> none(18, 0);
    auto wordsWith = [&](std::vector<std::pair<int, int>> set) {
        auto w = none;
        for (auto [c, word] : set) w[c - 1] = word;
        return w;
    };
    // The word is the sum of the column string's first five digits, weighted 1, 2, 4, 8, 16 by
    // position in the string, not by row. Closed up, column 18 reads "1001101": row 4's "1" stands
    // fourth and counts 8, row 5's stands fifth and counts 16, so 1 + 8 + 16 = 25. Larger digits
    // carry over: 2 + 6 + 16 + 40 + 96 = 160, and five nines give 9 * 31 = 279, more than five
    // bits hold. The "a" stands seventh, so it is not converted.
    const Row rows[] = {
        {"row 2 one short: column 18 closes up",
         {with(zeros, 18, '1'), zeros, zeros.substr(0, 17), zeros, with(zeros, 18, '1'), with(zeros, 18, '1'), zeros,
          with(zeros, 18, '1')},
         wordsWith({{18, 1 + 8 + 16}}),
         18,
         "1001101"},
        {"digits 2 to 9 count with their own value",
         {with(with(with(zeros, 1, '2'), 2, '9'), 3, '7'), with(with(zeros, 1, '3'), 2, '9'),
          with(with(zeros, 1, '4'), 2, '9'), with(with(zeros, 1, '5'), 2, '9'),
          with(with(with(zeros, 1, '6'), 2, '9'), 3, '8'), zeros, zeros, zeros},
         wordsWith({{1, 2 + 3 * 2 + 4 * 4 + 5 * 8 + 6 * 16}, {2, 9 * 31}, {3, 7 + 8 * 16}}),
         1,
         "23456000"},
        {"a letter in row 6 is shown, never sent",
         {with(zeros, 4, '1'), zeros, zeros, zeros, zeros, zeros, with(zeros, 4, 'a'), zeros},
         wordsWith({{4, 1}}),
         4,
         "100000a0"},
        {"a row longer than 18 is shown whole",
         {zeros + "1111111", zeros, zeros, zeros, zeros, zeros, zeros, zeros},
         none,
         18,
         "00000000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", MovieXml({row.rows}, 0)}});
        std::vector<QString> columnShown;
        // Edit10 keeps just the latest column, so its text is taken at every strobe.
        Watch([&](int) { columnShown.push_back(form->Edit10->text()); });

        form->Button1->click();

        EXPECT_EQ(card.ColumnWords(), row.words);
        ASSERT_EQ(columnShown.size(), 18u);
        EXPECT_EQ(columnShown[row.column - 1], QString::fromStdString(row.columnString));
        EXPECT_EQ(RowEdits(*form), AsQStrings(row.rows));
        EXPECT_TRUE(reports.shown.empty());
    }
}

TEST_F(PlaybackTest, ADurationOfZeroOrBelowDoesNotWait) {
    // The gap between a frame's last card call and the next frame's first.
    struct Row {
        const char* name;
        int durationMs;
        double atLeastMs, belowMs;
    };
    // 500 ms leaves room for a slow machine and would still show a wait of 1000; 1e9 sets no
    // practical upper limit. INT_MIN has no positive counterpart in an int, so negating it would
    // overflow.
    const Row rows[] = {
        {"zero", 0, 0, 500},
        {"negative", -1000, 0, 500},
        {"the lowest integer", INT_MIN, 0, 500},
        {"positive: waits its time", 300, 300, 1e9},
    };
    using Clock = std::chrono::steady_clock;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", MovieXml(testsupport::WordFrames(2, 0), row.durationMs)}});
        std::vector<Clock::time_point> at;
        card.onCall = [&](const CardCall&) { at.push_back(Clock::now()); };

        form->Button1->click();

        ASSERT_EQ(at.size(), 2u * 18 * 6);
        // A frame makes 18 * 6 = 108 calls: index 107 is frame 0's last, 108 is frame 1's first.
        // Frame 0's duration is waited out between them.
        const double gapMs = std::chrono::duration<double, std::milli>(at[18 * 6] - at[18 * 6 - 1]).count();
        EXPECT_GE(gapMs, row.atLeastMs);
        EXPECT_LT(gapMs, row.belowMs);
    }
}

TEST_F(PlaybackTest, TheDisplayOptionsAreReadAtEveryUse) {
    // What the indicators show inside each column's two short waits, seen from events dispatched there.
    struct Row {
        const char* name;
        bool rows, outputs, indicatorsBefore, offDuringFirstWait;
        std::pair<bool, bool> inFirstWait, inSecondWait;
        bool rowsShown;
        int columnShown;  // 0: Edit10 keeps its text
    };
    // The pairs are CheckBox3 and CheckBox4. Where CheckBox2 goes off in column 1's first wait,
    // both are already checked and nothing clears them again, so all 18 columns find them checked
    // in both waits, and Edit10 keeps column 1.
    const Row rows[] = {
        {"outputs shown: high, then low", true, true, false, false, {true, true}, {false, false}, true, 18},
        {"outputs hidden: checked boxes stay", true, false, true, false, {true, true}, {true, true}, true, 0},
        {"outputs hidden: unchecked boxes stay", true, false, false, false, {false, false}, {false, false}, true, 0},
        {"hidden during the first wait: left high", true, true, false, true, {true, true}, {true, true}, true, 1},
        {"rows hidden: the fields keep the rows last shown", false, true, false, false, {true, true}, {false, false},
         false, 18},
    };
    std::vector<std::string> frame = RowsSending({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    frame[6][2] = 'x';  // shown in Edit7 and Edit10, never sent
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", MovieXml({frame}, 0)}});
        // A text that the movie does not hold, so a field left alone can be told from one written
        // again.
        for (auto* edit : {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5, form->Edit6, form->Edit7,
                           form->Edit8, form->Edit10})
            edit->setText("old");
        form->CheckBox1->setChecked(row.rows);
        form->CheckBox2->setChecked(row.outputs);
        form->CheckBox3->setChecked(row.indicatorsBefore);
        form->CheckBox4->setChecked(row.indicatorsBefore);
        std::vector<std::pair<bool, bool>> first, second;
        // The zero timer fires when the wait after the current card call handles events, so the
        // boxes are read inside that wait. `into` must outlive the run; the form as context drops
        // the timer if the window goes.
        auto record = [this](std::vector<std::pair<bool, bool>>& into) {
            QTimer::singleShot(0, form.get(), [this, &into] {
                into.emplace_back(form->CheckBox3->isChecked(), form->CheckBox4->isChecked());
            });
        };
        card.onCall = [&](const CardCall& call) {
            // Output 2 is written after output 1 both on the way to 255 and on the way to 0, so
            // each column passes here twice: once before its first wait, once before its second.
            if (call.kind != kCardCallAnalog || call.first != 2) return;
            if (call.second == 255) {
                record(first);
                if (row.offDuringFirstWait)
                    QTimer::singleShot(0, form.get(), [this] { form->CheckBox2->setChecked(false); });
            } else {
                record(second);
            }
        };

        form->Button1->click();

        using States = std::vector<std::pair<bool, bool>>;
        EXPECT_EQ(first, States(18, row.inFirstWait));
        EXPECT_EQ(second, States(18, row.inSecondWait));
        EXPECT_EQ(form->Edit10->text(),
                  row.columnShown ? QString::fromStdString(ColumnString(frame, row.columnShown)) : QString("old"));
        EXPECT_EQ(RowEdits(*form), row.rowsShown ? AsQStrings(frame) : std::vector<QString>(8, "old"));
        EXPECT_EQ(card.Columns(), 18);
        EXPECT_TRUE(reports.shown.empty());
    }
}

TEST_F(PlaybackTest, ShowingTheRowsIsDecidedAtEveryFrame) {
    // Switched at column 5 of frame 0 of two; frame 0's row 0 is all "0", frame 1's all "1".
    struct Row {
        const char* name;
        bool before;
        QString edit1After;
    };
    const Row rows[] = {
        {"switched off: frame 0 stays shown", true, QString(18, '0')},
        {"switched on: frame 1 is shown", false, QString(18, '1')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(2, 0)}});
        form->CheckBox1->setChecked(row.before);
        // By column 5 frame 0's rows have been shown or passed over, so the switch can affect just
        // frame 1.
        Watch([&](int column) {
            if (column == 5) form->CheckBox1->setChecked(!row.before);
        });

        form->Button1->click();

        EXPECT_EQ(card.Columns(), 36);
        EXPECT_EQ(form->Edit1->text(), row.edit1After);
    }
}

// "Connect" through the window: the address from the two boxes, the label
// from the answer; clicked during a run's wait, it opens the card between two
// card calls of the column, and the run goes on.
TEST_F(PlaybackTest, ConnectThroughTheWindowAlsoDuringAWait) {
    struct Row {
        const char* name;
        bool boxSK5, boxSK6;  // the boxes by caption: sk6, sk5
        int answer;
        bool duringRun;
        QString label;
        std::string opened;
    };
    // The expected address is 3, less 2 when form->sk6 is checked and less 1 when form->sk5 is:
    // boxSK5 alone gives 1, boxSK6 alone gives 2. The label takes the number the card answers, as
    // with address 2 answered by 3; for -1 it names the address that was asked for.
    const Row rows[] = {
        {"both ticked: address 0", true, true, 0, false, "Card 0 connected", "open 0"},
        {"SK5 only: address 1, no card there", true, false, -1, false, "Card 1 not found", "open 1"},
        {"SK6 only: address 2, the card answering 3", false, true, 3, false, "Card 3 connected", "open 2"},
        {"neither: address 3, an answer outside -1..3 keeps the label", false, false, 4, false, ". . . ", "open 3"},
        {"during the strobe's wait of column 5", true, true, 0, true, "Card 0 connected", "open 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(1, 0)}});
        form->sk6->setChecked(row.boxSK5);
        form->sk5->setChecked(row.boxSK6);
        card.openAnswer = row.answer;
        Watch([&](int column) {
            // Posted, not clicked here, so that the card is opened in the wait after the strobe
            // and not inside the card call.
            if (column == 5) QTimer::singleShot(0, form->Button3, &QPushButton::click);
        });

        if (row.duringRun) form->Button1->click();
        else form->Button3->click();

        EXPECT_EQ(form->Label1->text(), row.label);
        std::vector<std::string> expected;
        for (int c = 1; c <= (row.duringRun ? 18 : 0); ++c) {
            const auto column = RecordingCard::ColumnTrace(0);
            expected.insert(expected.end(), column.begin(), column.end());
        }
        // Four whole columns of six calls, then column 5's word and its two outputs going to 255:
        // the opening stands at index 27. Without a run it is the single call.
        expected.insert(expected.begin() + (row.duringRun ? 4 * 6 + 3 : 0), row.opened);
        EXPECT_EQ(card.Trace(), expected);
        EXPECT_TRUE(reports.shown.empty());
    }
}

// The player holds no connection state: its calls reach the library whether
// or not a card is open, and a card that stops taking them stops nothing. What
// the card library does with them is its own affair: here it drops them.
TEST_F(PlaybackTest, CallsReachTheLibraryWithOrWithoutAnOpenCard) {
    // `count` columns of `word`, each call's text after `fate`.
    const auto Columns = [](const std::string& fate, int word, int count) {
        std::vector<std::string> lines;
        for (int c = 0; c < count; ++c)
            for (const auto& line : RecordingCard::ColumnTrace(word)) lines.push_back(fate + line);
        return lines;
    };
    // `prepare` works on the card after StartLoaded has opened it. The eight writes still taken
    // are column 1's six and two of column 2; the ninth, output 2 going to 255, is refused and the
    // rest are dropped. After column 2 that leaves 16 columns of frame 0 and 18 of frame 1.
    const struct {
        const char* name;
        std::function<void(RecordingCard&)> prepare;
        std::vector<std::string> expected;
    } rows[] = {
        {"never opened: every call is dropped", [](RecordingCard& card) { card.Reset(); },
         Cat({Columns("dropped ", 0, 18), Columns("dropped ", 1, 18)})},
        {"not found at the last Connect: every call is dropped",
         [](RecordingCard& card) {
             card.openAnswer = -1;
             card.OpenDevice(0);
             // The failed opening is itself a recorded call and must not stand in the trace.
             card.calls.clear();
         },
         Cat({Columns("dropped ", 0, 18), Columns("dropped ", 1, 18)})},
        {"refusing in the second column: the run plays on, dropped",
         [](RecordingCard& card) { card.RefuseWritesAfter(8); },
         Cat({Columns("", 0, 1),
              {"word 0", "analog 1 255", "refused analog 2 255", "dropped analog 1 0", "dropped analog 2 0",
               "dropped word 0"},
              Columns("dropped ", 0, 16), Columns("dropped ", 1, 18)})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(2, 0)}});
        row.prepare(card);

        form->Button1->click();

        EXPECT_EQ(card.Trace(), row.expected);
        EXPECT_EQ(form->Edit9->text(), "0") << "the run did not end";
        EXPECT_TRUE(reports.shown.empty());
        EXPECT_EQ(form->Label1->text(), ". . . ");
    }
}

TEST_F(PlaybackTest, ContinuingBeforeAnyMovieOnlyTurnsTheCaption) {
    // Without the tick no movie is loaded, so both "Auslesen" and the later "Weiter" find nothing
    // to play and end without a report.
    StartStopped({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(1, 0)}});

    form->Button1->click();
    form->Button2->click();
    EXPECT_EQ(form->Button2->text(), "Weiter");
    form->Button2->click();

    EXPECT_EQ(form->Button2->text(), "Halt");
    EXPECT_FALSE(Unit1::Halted);
    EXPECT_TRUE(card.calls.empty());
    EXPECT_TRUE(reports.shown.empty());
    EXPECT_EQ(form->RunDepth(), 0);
}

TEST_F(PlaybackTest, ReplaysOfAMovieWithoutFramesNeitherPlayNorNest) {
    // A replay that called the run again would overflow the stack here.
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", MovieXml({}, 0)}});
    // With no frames, frame number 0 already equals the frame count, so each replay goes straight
    // to the end step again without a card call.
    Unit1::ReplaysLeft = 100000;

    form->Button1->click();

    EXPECT_EQ(Unit1::ReplaysLeft, 0);
    EXPECT_EQ(form->Edit9->text(), "0");
    EXPECT_TRUE(card.calls.empty());
    EXPECT_TRUE(reports.shown.empty());
}

TEST_F(PlaybackTest, EveryReplayRunsAtTheSameStackDepth) {
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(1, 0)}});
    Unit1::ReplaysLeft = 20;
    std::vector<std::uintptr_t> frameAddress;
    Watch([&](int column) {
        // The callback's own frame address depends on how deep the stack is at the strobe; a
        // replay nested in the run before it would move the address each time.
        if (column % 18 == 1) frameAddress.push_back(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    });

    form->Button1->click();

    // The first play and 20 replays, one frame each. The size is asserted before front() is used.
    ASSERT_EQ(frameAddress.size(), 21u);
    EXPECT_EQ(frameAddress, std::vector<std::uintptr_t>(21, frameAddress.front()));
    EXPECT_EQ(Unit1::ReplaysLeft, 0);
}

}  // namespace
