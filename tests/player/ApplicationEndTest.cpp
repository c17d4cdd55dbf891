// Closing the window during a run: the window stays while the run goes on
// with shortened waits to its end, and closes when the run has ended.
#include <QTimer>
#include <QWindow>

#include <chrono>

#include "PlaybackFixture.h"

namespace {

using testsupport::MovieXml;
using testsupport::WordFrames;

class ApplicationEndTest : public testsupport::PlaybackFixture {
protected:
    using Clock = std::chrono::steady_clock;

    // Three frames of a second each, shown in a window on screen.
    void StartSlowMovie(const std::vector<std::vector<std::string>>& frames) {
        StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", MovieXml(frames, 1000)}});
        form->show();
    }
};

TEST_F(ApplicationEndTest, TheWindowClosesOnlyOnceTheRunHasEnded) {
    struct Row {
        const char* name;
        bool fromWindowSystem;  // as the close button does, else QWidget::close
        bool haltToo;
        bool letterInFrame1;
        int columns;
        QString edit9After;
        QStringList reported;
    };
    const Row rows[] = {
        {"closed by the program, the run plays to its end", false, false, false, 54, "0", {}},
        {"closed by the window system, the run plays to its end", true, false, false, 54, "0", {}},
        {"closed, then halted", false, true, false, 18, "0", {}},
        {"closed, then a failure", false, false, true, 18, "1", {"'a' ist kein gültiger Integerwert."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto frames = WordFrames(3, 0);
        if (row.letterInFrame1) frames[1][2][0] = 'a';
        StartSlowMovie(frames);
        std::vector<bool> visibleAfterClose;
        Clock::time_point closedAt;
        Watch([&](int column) {
            if (column > 1) visibleAfterClose.push_back(form->isVisible());
            if (column != 1) return;
            closedAt = Clock::now();
            if (row.fromWindowSystem) form->windowHandle()->close();
            else form->close();
            if (row.haltToo) form->Button2->click();
        });

        form->Button1->click();
        const double afterCloseMs = std::chrono::duration<double, std::milli>(Clock::now() - closedAt).count();

        EXPECT_EQ(card.Columns(), row.columns);
        EXPECT_EQ(visibleAfterClose, std::vector<bool>(row.columns - 1, true));
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->Edit9->text(), row.edit9After);
        EXPECT_EQ(reports.Texts(), row.reported);
        // Each frame would wait a second.
        EXPECT_LT(afterCloseMs, 1000);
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

TEST_F(ApplicationEndTest, WithoutARunTheWindowClosesAtOnce) {
    StartSlowMovie(WordFrames(1, 0));

    EXPECT_TRUE(form->close());

    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Unit1::ApplicationEnding());
    EXPECT_TRUE(card.calls.empty());
}

}  // namespace
