// Closing the window during a run: the window stays while the run goes on
// to its end, and closes when the run has ended.
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <optional>

#include "PlaybackFixture.h"
#include "TimerTicks.h"

namespace {

using testsupport::MovieXml;
using testsupport::WordFrames;

class ApplicationEndTest : public testsupport::PlaybackFixture {
protected:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFrameMs = 300;

    // Frames of kFrameMs each, shown in a window on screen.
    void StartSlowMovie(const std::vector<std::vector<std::string>>& frames) {
        StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", MovieXml(frames, kFrameMs)}});
        form->show();
    }
};

// After the close the run keeps its pace: a wait in which nothing arrives
// lasts its time, and only a wait that dispatches something returns early,
// right after it.
TEST_F(ApplicationEndTest, TheWindowClosesOnlyOnceTheRunHasEnded) {
    struct Row {
        const char* name;
        bool fromWindowSystem;  // as the close button does, else QWidget::close
        bool haltToo;
        bool letterInFrame1;
        bool messageInFrame1Wait;  // something to dispatch comes 50 ms into frame 1's wait
        int columns;
        QString edit9After;
        QStringList reported;
        std::vector<bool> framesWaitedFully;  // frame 0, 1, ... up to the last begun
    };
    const Row rows[] = {
        {"closed by the program, the run plays to its end", false, false, false, false, 54, "0", {}, {true, true, true}},
        {"closed by the window system, the run plays to its end", true, false, false, false, 54, "0", {},
         {true, true, true}},
        {"closed, then halted", false, true, false, false, 18, "0", {}, {true}},
        {"closed, then a failure", false, false, true, false, 18, "1", {"'a' ist kein gültiger Integerwert."}, {true}},
        {"closed, then a message during a wait ends that wait only", false, false, false, true, 54, "0", {},
         {true, false, true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto frames = WordFrames(3, 0);
        if (row.letterInFrame1) frames[1][2][0] = 'a';
        StartSlowMovie(frames);
        std::vector<bool> visibleAfterClose;
        std::vector<Clock::time_point> frameStarts;
        Clock::time_point closedAt;
        QObject messages;
        Watch([&](int column) {
            if (column % 18 == 1) frameStarts.push_back(Clock::now());
            if (column == 2 * 18 && row.messageInFrame1Wait) QTimer::singleShot(50, &messages, [] {});
            if (column > 1) visibleAfterClose.push_back(form->isVisible());
            if (column != 1) return;
            closedAt = Clock::now();
            if (row.fromWindowSystem) form->windowHandle()->close();
            else form->close();
            if (row.haltToo) form->Button2->click();
        });

        form->Button1->click();
        const auto endedAt = Clock::now();

        EXPECT_EQ(card.Columns(), row.columns);
        EXPECT_EQ(visibleAfterClose, std::vector<bool>(row.columns - 1, true));
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->Edit9->text(), row.edit9After);
        EXPECT_EQ(reports.Texts(), row.reported);
        // A frame's time, from its first column to the next frame's (or the
        // run's end): its 36 strobe waits of 1 ms and its own wait. The shown
        // window repaints during all of them, and no repaint may cut one short.
        frameStarts.push_back(endedAt);
        std::vector<bool> waitedFully;
        for (std::size_t f = 0; f + 1 < frameStarts.size() && f < row.framesWaitedFully.size(); ++f)
            waitedFully.push_back(frameStarts[f + 1] - frameStarts[f] >= std::chrono::milliseconds(kFrameMs + 36));
        EXPECT_EQ(waitedFully, row.framesWaitedFully);
        EXPECT_GE(endedAt - closedAt, std::chrono::milliseconds(kFrameMs));
    }
}

TEST_F(ApplicationEndTest, ClosedDuringANestedRunTheWindowWaitsForTheOuterRun) {
    StartSlowMovie(WordFrames(2, 0));
    std::vector<std::pair<int, bool>> depthAndVisible;
    Watch([&](int column) {
        depthAndVisible.emplace_back(form->RunDepth(), form->isVisible());
        if (column == 1) QTimer::singleShot(0, form->Button1, &QPushButton::click);
        if (column == 2) form->close();
    });

    form->Button1->click();

    // Inner: two frames; outer: the rest of frame 0, then frame 1.
    ASSERT_EQ(depthAndVisible.size(), 1u + 36 + 17 + 18);
    for (std::size_t i = 0; i < depthAndVisible.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(depthAndVisible[i].first, i >= 1 && i < 37 ? 2 : 1);
        EXPECT_TRUE(depthAndVisible[i].second);
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->RunDepth(), 0);
}

// A tick that fails in the run's last wait after the close leaves its report
// waiting to be shown; it is shown, beside the window, before the window
// closes.
TEST_F(ApplicationEndTest, AReportStillWaitingIsShownBeforeTheWindowCloses) {
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", MovieXml(WordFrames(1, 0), 0)}});
    form->show();
    // Nothing changes on screen, so that the tick is the first thing the
    // last wait dispatches.
    form->CheckBox1->setChecked(false);
    form->CheckBox2->setChecked(false);
    std::optional<testsupport::NextTickNow> tick;
    std::size_t calls = 0;
    card.onCall = [&](const testsupport::CardCall&) {
        ++calls;
        if (calls == 2) form->close();
        if (calls != 18 * 6) return;
        std::filesystem::remove(folder.File("playlist.xml"));
        tick.emplace(form->Timer1);
    };
    std::vector<bool> visibleWhileShown;
    reports.whileShown = [&] { visibleWhileShown.push_back(form->isVisible()); };

    form->Button1->click();

    ASSERT_TRUE(tick && tick->fired);
    EXPECT_EQ(reports.Texts(), QStringList{"Das System kann die angegebene Datei nicht finden\nLinie: 0\n"});
    EXPECT_EQ(visibleWhileShown, std::vector<bool>{true});
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ApplicationEndTest, WithoutARunTheWindowClosesAtOnce) {
    StartSlowMovie(WordFrames(1, 0));

    EXPECT_TRUE(form->close());

    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Unit1::ApplicationEnding());
    EXPECT_TRUE(card.calls.empty());
}

}  // namespace
