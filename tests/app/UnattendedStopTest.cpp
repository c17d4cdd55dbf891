// Stop from outside the window under unattended play: the round going on
// ends at its frame boundary, and no round follows until Play.
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EventCount.h"
#include "PlaybackFixture.h"
#include "app/RepeatedLines.h"
#include "app/UnattendedPlay.h"
#include "player/ControlSurface.h"

namespace {

using testsupport::WordMovie;

class UnattendedStopTest : public testsupport::PlaybackFixture {
protected:
    card::CardOutputs outputs;
    std::unique_ptr<player::ControlSurface> surface;
    std::unique_ptr<app::RepeatedLines> lines;
    std::unique_ptr<app::UnattendedPlay> play;
    QObject context;
    int presses = 0;

    void TearDown() override {
        play.reset();
        surface.reset();
        PlaybackFixture::TearDown();
    }

    // Unattended play, rounds 20 ms apart, held while the surface says it was stopped.
    void Unattended() {
        form->Timer1->setInterval(20);
        form->show();
        surface = std::make_unique<player::ControlSurface>(*form, outputs);
        lines = std::make_unique<app::RepeatedLines>([](const std::string&) {});
        play = std::make_unique<app::UnattendedPlay>(*form, *lines, [](const std::string&) {});
        play->HoldWhile([this] { return surface->StoppedByCommand(); });
        QObject::connect(form->Button5, &QPushButton::clicked, &context, [this] { ++presses; });
    }

    // Dispatches events until `done` or 10 s, without the pauses of QTest::qWait.
    static bool Until(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 10'000) Unit1::PumpWait(1);
        return done();
    }
};

TEST_F(UnattendedStopTest, StopHoldsTheRoundsUntilPlay) {
    struct Row {
        const char* name;
        bool duringARound;  // else between two rounds
        int columnsWhenHeld;
    };
    const Row rows[] = {
        {"during the second round: it ends after its frame 0", true, 3 * 18 + 18},
        {"between rounds", false, 2 * 3 * 18},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartStopped({{"a", "a.xml", "0"}}, {{"a.xml", WordMovie(3, 4)}});
        card.openAnswer = 0;
        presses = 0;
        Watch([&](int column) {
            if (row.duringARound && column == 3 * 18 + 18)
                QTimer::singleShot(0, &context, [this] { surface->Stop(); });
        });
        Unattended();
        ASSERT_TRUE(Until([&] { return presses == 2 && form->RunDepth() == 0; }));
        if (!row.duringARound) surface->Stop();
        ASSERT_EQ(card.Columns(), row.columnsWhenHeld);

        // The refresh ticks at the rounds' interval: ten of them, and no round came.
        testsupport::EventCount ticks(*form->Timer1, QEvent::Timer);
        form->Timer1->start();
        ASSERT_TRUE(Until([&] { return ticks.count >= 10; }));
        EXPECT_EQ(presses, 2);
        EXPECT_EQ(card.Columns(), row.columnsWhenHeld);
        EXPECT_EQ(card.calls.size() % 6, 1u);  // the open, then whole column steps
        EXPECT_EQ(card.calls.back().kind, kCardCallWord);
        EXPECT_EQ(card.calls.back().first, 0);

        surface->Play();
        ASSERT_TRUE(Until([&] { return presses >= 3; }));
        EXPECT_GE(card.Columns(), row.columnsWhenHeld + 3 * 18);
        EXPECT_TRUE(reports.shown.empty());
        play.reset();
        surface.reset();
    }
}

}  // namespace
