// Runs started inside a run's wait: the new run plays to its end on the same
// stack, then the interrupted one goes on with its own frame number.
#include <sys/resource.h>

#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <map>

#include "PlaybackFixture.h"

namespace {

using testsupport::Cat;
using testsupport::WordMovie;

class NestedRunTest : public testsupport::PlaybackFixture {
protected:
    // A click dispatched inside the wait that follows this strobe.
    void ClickInTheWait(QPushButton* button) { QTimer::singleShot(0, button, &QPushButton::click); }
};

TEST_F(NestedRunTest, AnInnerRunPlaysToItsEndThenTheOuterCompletesItsFrame) {
    // Auslesen during frame 4 of the last entry, no replays left.
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(6, 0)}});
    Watch([&](int column) {
        if (column == 4 * 18 + 1) ClickInTheWait(form->Button1);
    });

    form->Button1->click();

    // The outer run finishes frame 4 under the "0" the inner run left, then
    // goes on from that "0" plus one.
    EXPECT_EQ(Stretches(), Cat({Frames(0, 3, 0), {"1/4/4*1"}, Frames(4, 5, 0, 2), {"1/0/4*17"}, Frames(1, 5, 0)}));
    EXPECT_EQ(form->Edit9->text(), "0");
    EXPECT_EQ(form->RunDepth(), 0);
    EXPECT_TRUE(reports.shown.empty());
}

TEST_F(NestedRunTest, AfterAnInnerPlaylistTheOuterRunGoesOnWithTheMovieLoadedLast) {
    // "Play Playlist" during frame 1 of a: the inner run plays a and b; the
    // outer then completes its frame 1 from b and plays b's frames after it.
    StartLoaded({{"a", "a.xml", "0"}, {"b", "b.xml", "0"}}, {{"a.xml", WordMovie(2, 0)}, {"b.xml", WordMovie(3, 16)}});
    Watch([&](int column) {
        if (column == 18 + 1) ClickInTheWait(form->Button5);
    });

    form->Button1->click();

    EXPECT_EQ(Stretches(), Cat({Frames(0, 0, 0), {"1/1/1*1"}, Frames(0, 1, 0, 2), Frames(0, 2, 16, 2), {"1/0/17*17"},
                                Frames(1, 2, 16)}));
    EXPECT_EQ(Unit1::PlaylistIndex, 1);
    EXPECT_EQ(Memo1().size(), 33);
    EXPECT_TRUE(reports.shown.empty());
}

// Nothing of a movie is held across a wait: once another movie is loaded
// inside a frame's wait (as a run nested there does), the views of the one
// before, and so its document, are gone.
TEST_F(NestedRunTest, NoViewOfTheMovieIsHeldAcrossAWait) {
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", testsupport::MovieXml(testsupport::WordFrames(1, 0), 200)},
                                        {"b.xml", WordMovie(1, 16)}});
    std::weak_ptr<movie::IXMLFrameType> frame;
    bool goneDuringTheWait = false;
    QObject context;
    Watch([&](int column) {
        if (column != 18) return;
        frame = Unit1::Movie->Get_Frame()->Get_Item(0);
        QTimer::singleShot(50, &context, [&] {
            form->XMLDocument1.LoadFile("b.xml");
            goneDuringTheWait = frame.expired();
        });
    });

    form->Button1->click();

    EXPECT_TRUE(goneDuringTheWait);
    EXPECT_TRUE(reports.shown.empty());
}

TEST_F(NestedRunTest, HaltStopsEveryRunAtItsOwnNextFrameBoundary) {
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(6, 0)}});
    Watch([&](int column) {
        if (column == 2 * 18 + 1) ClickInTheWait(form->Button1);
        if (column == 3 * 18 + 5) ClickInTheWait(form->Button2);
    });

    form->Button1->click();

    EXPECT_EQ(Stretches(), Cat({Frames(0, 1, 0), {"1/2/2*1"}, Frames(2, 3, 0, 2), {"1/3/2*17"}}));
    EXPECT_EQ(form->Edit9->text(), "3");
    EXPECT_EQ(form->Button2->text(), "Weiter");
    EXPECT_EQ(form->RunDepth(), 0);
    EXPECT_TRUE(reports.shown.empty());
}

TEST_F(NestedRunTest, AnInnerFailureIsReportedOnceAndTheOuterRunGoesOn) {
    // The inner run starts at frame -1, shows it and fails fetching it; the
    // outer run then goes on from -1 plus one.
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(3, 0)}});
    std::vector<int> depthAtReport;
    reports.whileShown = [&] { depthAtReport.push_back(form->RunDepth()); };
    Watch([&](int column) {
        if (column != 18 + 1) return;
        form->Edit9->setText("-1");
        ClickInTheWait(form->Button1);
    });

    form->Button1->click();

    EXPECT_EQ(reports.Texts(), QStringList{"Listenindex überschreitet das Maximum (-1)"});
    EXPECT_EQ(depthAtReport, std::vector<int>{1});
    EXPECT_EQ(Stretches(), Cat({Frames(0, 0, 0), {"1/1/1*1", "1/-1/1*17"}, Frames(0, 2, 0)}));
    EXPECT_EQ(form->Edit9->text(), "0");
    EXPECT_EQ(form->RunDepth(), 0);
}

TEST_F(NestedRunTest, StartsBeyondTheBoundAreRefusedWhileTheRunsGoOn) {
    // Every run, at its first strobe, starts the next inside its wait; each
    // plays the one frame. The bound is reached and one more start refused.
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(1, 0)}});
    std::map<int, std::uintptr_t> frameAtDepth;
    int refusedAtColumn = 0;
    reports.whileShown = [&] { refusedAtColumn = static_cast<int>(seen.size()); };
    constexpr int kMax = Unit1::kMaxNestedRuns;
    bool otherStartsLeftNoTrace = false;
    Watch([&](int) {
        const int depth = form->RunDepth();
        if (frameAtDepth.count(depth)) return;
        frameAtDepth[depth] = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (depth == kMax) {
            // "Play Playlist" and "Weiter" at the bound are refused before
            // they change anything: no movie loaded, the halt kept.
            const auto index = Unit1::PlaylistIndex;
            const auto replays = Unit1::ReplaysLeft;
            const QString frame = form->Edit9->text();
            const auto lines = Memo1().size();
            form->Button5->click();
            Unit1::Halted = true;
            form->Button2->setText("Weiter");
            form->Button2->click();
            otherStartsLeftNoTrace = Unit1::Halted && form->Button2->text() == "Weiter" &&
                                     index == Unit1::PlaylistIndex && replays == Unit1::ReplaysLeft &&
                                     frame == form->Edit9->text() && lines == Memo1().size();
            Unit1::Halted = false;
            form->Button2->setText("Halt");
        }
        ClickInTheWait(form->Button1);
    });

    form->Button1->click();

    ASSERT_EQ(static_cast<int>(frameAtDepth.size()), kMax);
    const QString refused = "Zu viele ineinander gestartete Wiedergaben (höchstens " + QString::number(kMax) + ").";
    EXPECT_EQ(reports.Texts(), QStringList({refused, refused, refused}));
    EXPECT_TRUE(otherStartsLeftNoTrace);
    EXPECT_EQ(refusedAtColumn, kMax);
    EXPECT_EQ(card.Columns(), kMax * 18);
    EXPECT_EQ(form->RunDepth(), 0);
    EXPECT_EQ(form->Edit9->text(), "0");

    // The stack one level costs, and all levels together, against the
    // main thread's stack.
    const std::uintptr_t perLevel = frameAtDepth[1] - frameAtDepth[2];
    const std::uintptr_t allLevels = frameAtDepth[1] - frameAtDepth[kMax];
    rlimit stack{};
    getrlimit(RLIMIT_STACK, &stack);
    std::printf("stack per nested run: %zu bytes; %d runs: %zu bytes; stack limit: %lld bytes\n",
                static_cast<std::size_t>(perLevel), kMax, static_cast<std::size_t>(allLevels),
                static_cast<long long>(stack.rlim_cur));
    EXPECT_LT(allLevels, 2u << 20);
}

}  // namespace
