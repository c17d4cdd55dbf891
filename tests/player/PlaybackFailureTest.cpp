// A failure ends the run where it occurs: it is reported once, what was shown
// stays shown, and the card keeps what its last whole column step left.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "PlaybackFixture.h"

namespace {

using testsupport::MovieXml;
using testsupport::RecordingCard;
using testsupport::WordFrames;
using testsupport::WordMovie;

// Runs are brought to a failure through the window and then compared with what they leave behind.
// Most cases are rows of one table: playlist and movie are loaded, Watch changes Edit9 or the
// movie at a chosen column, Button1 starts the run, and report, card trace, fields and run depth
// are checked once the click returns. The other test takes the process's file descriptors away
// instead, so it needs a process in which no wait has run yet.
class PlaybackFailureTest : public testsupport::PlaybackFixture {};

// AddressSanitizer's runtime (and UndefinedBehaviorSanitizer's type checks
// with it) tests whether memory is readable through a pipe of its own, and
// symbolizes through another process: with every file descriptor taken, it
// reports faults that are not there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Two frames of WordFrames, the second changed by `change`.
std::string SecondFrameChanged(const std::function<void(std::vector<std::string>&)>& change) {
    // Frame 0 stays whole and sends the word 0, so its 18 columns reach the card before the change
    // can matter. Frame 1 sends 1: row 0 and rows 5 to 7 are all "1", rows 1 to 4 all "0".
    auto frames = WordFrames(2, 0);
    change(frames[1]);
    return MovieXml(frames, 2);
}

// Two frames of WordFrames, the second's duration attribute replaced by `attribute`.
std::string SecondDuration(const std::string& attribute) {
    std::string xml = MovieXml(WordFrames(2, 0), 2);
    const std::string duration = " duration=\"2\"";
    // The inner find gives frame 0's attribute; searching on from one character later gives frame
    // 1's. The text must match what MovieXml writes for 2 ms, since without a second match replace
    // would throw std::out_of_range.
    const auto second = xml.find(duration, xml.find(duration) + 1);
    return xml.replace(second, duration.size(), attribute);
}

TEST_F(PlaybackFailureTest, AFailureEndsTheRunWhereItOccurs) {
    // A row names just what differs from a one-entry playlist played from frame 0 with the rows
    // shown. Its designated initializers must follow the order of the members.
    struct Row {
        const char* name = "";
        std::string movie = {};                // a.xml, entry 0
        testsupport::Entry next = {};          // entry 1, when it has a name
        std::string nextFile = {};             // b.xml
        QString edit9 = "0";
        bool showRows = true;
        // Watch counts columns from 1, so the default 0 here and in typeAtColumn means that the
        // change is not made.
        int replaceAtColumn = 0;               // b.xml becomes the movie there
        int typeAtColumn = 0;                  // Edit9 gets `typed` there
        QString typed = {};
        QString report = {};
        int columns = 0;
        QString edit9After = {};
        bool documentOpen = true;
        int playlistIndex = 0, memoLines = 11;
        std::function<void(Unit1::TForm1&)> alsoShown = {};
    };
    const std::string nullToInteger = "Variante des Typs (Null) konnte nicht in Typ (Integer) konvertiert werden.";
    const std::string textToInteger = "Variante des Typs (OleStr) konnte nicht in Typ (Boolean) konvertiert werden.";
    // `columns` counts what was sent in full. The letter at index 6 lets 18 + 6 columns out, and
    // Edit10 shows the seventh, rows 0 to 7, as "10a00111". Four rows shortened by one leave
    // column 18 with rows 0, 1, 2 and 7, "1001", so its fifth character is missing after 18 + 17
    // columns. The replacement movie has just frames 0 and 1: column 41 is finished, then the
    // access to frame 2 fails.
    const Row rows[] = {
        {.name = "Edit9 not an integer: nothing plays",
         .movie = WordMovie(2, 0),
         .edit9 = "abc",
         .report = "'abc' ist kein gültiger Integerwert.",
         .columns = 0,
         .edit9After = "abc"},
        {.name = "negative frame number: fails at its first access",
         .movie = WordMovie(2, 0),
         .edit9 = "-1",
         .report = "Listenindex überschreitet das Maximum (-1)",
         .columns = 0,
         .edit9After = "-1"},
        {.name = "seven rows, rows shown: fails showing row 7",
         .movie = SecondFrameChanged([](auto& rows) { rows.pop_back(); }),
         .report = "Listenindex überschreitet das Maximum (7)",
         .columns = 18,
         .edit9After = "1",
         .alsoShown = [](Unit1::TForm1& f) { EXPECT_EQ(f.Edit1->text(), QString(18, '1')); }},
        {.name = "seven rows, rows hidden: fails in column 1",
         .movie = SecondFrameChanged([](auto& rows) { rows.pop_back(); }),
         .showRows = false,
         .report = "Listenindex überschreitet das Maximum (7)",
         .columns = 18,
         .edit9After = "1"},
        {.name = "an empty row: the null conversion",
         .movie = SecondFrameChanged([](auto& rows) { rows[3].clear(); }),
         .report = "Variante des Typs (Null) konnte nicht in Typ (String) konvertiert werden.",
         .columns = 18,
         .edit9After = "1"},
        {.name = "a letter in row 2: nothing written for its column",
         .movie = SecondFrameChanged([](auto& rows) { rows[2][6] = 'a'; }),
         .report = "'a' ist kein gültiger Integerwert.",
         .columns = 18 + 6,
         .edit9After = "1",
         .alsoShown = [](Unit1::TForm1& f) { EXPECT_EQ(f.Edit10->text(), "10a00111"); }},
        {.name = "a column of four characters: nothing written for it",
         .movie = SecondFrameChanged([](auto& rows) { for (int k = 3; k <= 6; ++k) rows[k].pop_back(); }),
         .report = "'' ist kein gültiger Integerwert.",
         .columns = 18 + 17,
         .edit9After = "1",
         .alsoShown = [](Unit1::TForm1& f) { EXPECT_EQ(f.Edit10->text(), "1001"); }},
        {.name = "Edit9 typed over with a non-number during a frame: fails at the hand-over",
         .movie = WordMovie(3, 0),
         .typeAtColumn = 5,
         .typed = "zwei",
         .report = "'zwei' ist kein gültiger Integerwert.",
         .columns = 18,
         .edit9After = "zwei"},
        {.name = "duration missing: after the frame's columns",
         .movie = SecondDuration(""),
         .report = QString::fromStdString(nullToInteger),
         .columns = 36,
         .edit9After = "1"},
        {.name = "duration not a number: after the frame's columns",
         .movie = SecondDuration(" duration=\"fast\""),
         .report = QString::fromStdString(textToInteger),
         .columns = 36,
         .edit9After = "1"},
        {.name = "movie replaced by a shorter one: fails at the next access",
         .movie = WordMovie(3, 0),
         .nextFile = WordMovie(2, 8),
         .replaceAtColumn = 2 * 18 + 5,
         .report = "Listenindex überschreitet das Maximum (2)",
         .columns = 2 * 18 + 5,
         .edit9After = "2",
         .memoLines = 22},
        {.name = "next movie missing: its document stays closed",
         .movie = WordMovie(1, 0),
         .next = {"b", "missing.xml", "7"},
         .report = "Das System kann die angegebene Datei nicht finden\nLinie: 0\n",
         .columns = 18,
         .edit9After = "0",
         .documentOpen = false},
        {.name = "next movie's root not blm: its document stays open",
         .movie = WordMovie(1, 0),
         .next = {"b", "b.xml", "7"},
         .nextFile = "<notblm/>",
         .report = "Schnittstelle nicht unterstützt.",
         .columns = 18,
         .edit9After = "0"},
        {.name = "next path empty: an empty document, listed up to Duration",
         .movie = WordMovie(1, 0),
         .next = {"b", "", "7"},
         .report = QString::fromStdString(nullToInteger),
         .columns = 18,
         .edit9After = "0",
         .memoLines = 11 + 6},
        {.name = "next replay not a number: the movie is loaded and the index advanced",
         .movie = WordMovie(1, 0),
         .next = {"b", "b.xml", "x"},
         .nextFile = WordMovie(1, 16),
         .report = QString::fromStdString(textToInteger),
         .columns = 18,
         .edit9After = "0",
         .playlistIndex = 1,
         .memoLines = 22},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<testsupport::Entry> entries = {{"a", "a.xml", "0"}};
        if (!row.next.name.empty()) entries.push_back(row.next);
        StartLoaded(entries, {{"a.xml", row.movie}, {"b.xml", row.nextFile}});
        // Set after StartLoaded, which makes a new window; values set before it would be lost.
        form->Edit9->setText(row.edit9);
        form->CheckBox1->setChecked(row.showRows);
        // Both changes happen inside the card call that raises the strobe, so the column under way
        // still goes out whole and counts in `columns`.
        Watch([&](int column) {
            if (column == row.replaceAtColumn) form->XMLDocument1.LoadFile("b.xml");
            if (column == row.typeAtColumn) form->Edit9->setText(row.typed);
        });

        form->Button1->click();

        EXPECT_EQ(reports.Texts(), QStringList{row.report});
        EXPECT_EQ(card.Columns(), row.columns);
        const auto trace = card.Trace();
        // Six card calls make a column, so a column broken off by the failure would show as a
        // surplus.
        ASSERT_EQ(trace.size(), 6u * row.columns);
        // A column's last three calls take both analog outputs and the word to 0, whatever word
        // was sent, so the trace of word 0 serves for every row. Runs that sent nothing have no
        // last three calls to compare.
        if (row.columns) {
            const auto end = RecordingCard::ColumnTrace(0);
            EXPECT_EQ(std::vector<std::string>(trace.end() - 3, trace.end()),
                      std::vector<std::string>(end.end() - 3, end.end()));
        }
        EXPECT_EQ(form->Edit9->text(), row.edit9After);
        EXPECT_EQ(form->XMLDocument1.Active(), row.documentOpen);
        EXPECT_EQ(Unit1::PlaylistIndex, row.playlistIndex);
        EXPECT_EQ(Unit1::ReplaysLeft, 0);
        EXPECT_EQ(Memo1().size(), row.memoLines);
        EXPECT_EQ(form->RunDepth(), 0);
        // Calling an empty std::function would throw, so rows without a check of their own are
        // passed over.
        if (row.alsoShown) row.alsoShown(*form);
    }
}

// The strobe's wait is made ready before its column goes out: with no
// descriptor left for the wait's timer, the run fails before writing, never
// with the column on the outputs and the strobe high.
TEST_F(PlaybackFailureTest, WhatTheStrobeWaitNeedsIsMadeBeforeTheColumn) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime needs file descriptors of its own; the plain build runs this";
    // Loaded while descriptors are still to be had, as reading the files needs them.
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(2, 1)}});
    // A timerfd already open would serve the wait without a new descriptor, and the run would then
    // not fail. The error_code overload gives an empty path for a link that cannot be read instead
    // of throwing.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(fd.path(), unreadable).string() == "anon_inode:[timerfd]")
            GTEST_SKIP() << "a wait ran before in this process, so its timer is there; run this test alone, as ctest does";
    }
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit lowered = limit;
    // Just the soft limit is lowered, so it can be raised again below; 1024 at most keeps the
    // number of descriptors to use up small.
    lowered.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 1024);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> taken;
    // dup takes a free descriptor each time and returns -1 once the limit is reached, which leaves
    // none for the wait's timer.
    for (int fd; (fd = ::dup(STDERR_FILENO)) >= 0;) taken.push_back(fd);

    form->Button1->click();

    for (const int fd : taken) ::close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(reports.Texts(), QStringList{"Kein Zeitgeber verfügbar: Too many open files."});
    // Not even the column's word was written: the failure came before the first of its six calls.
    EXPECT_EQ(card.Trace(), std::vector<std::string>{});
    EXPECT_EQ(form->RunDepth(), 0);
}

}  // namespace
