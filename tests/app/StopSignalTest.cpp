// SIGTERM, SIGINT and SIGHUP stop playback at the next frame boundary, every
// column step complete; a second signal stops it after the column step in
// progress; unattended, 18 dark columns follow.
#include <signal.h>

#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "PlaybackFixture.h"
#include "TimerTicks.h"
#include "app/StopSignals.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::MovieXml;
using testsupport::RecordingCard;
using testsupport::WordFrames;

class StopSignalTest : public testsupport::PlaybackFixture {
protected:
    // The calls of `columns` whole column steps of word `word`.
    static std::vector<std::string> Columns(int columns, int word) {
        std::vector<std::string> out;
        for (int c = 0; c < columns; ++c)
            for (const auto& call : RecordingCard::ColumnTrace(word)) out.push_back(call);
        return out;
    }
};

TEST_F(StopSignalTest, StopsAtTheFrameBoundaryWithEveryColumnStepComplete) {
    struct Row {
        const char* name;
        int signal;
        int firstAt;                 // the column (counted from 1) at whose strobe the first signal comes
        bool inFrameWait;            // or 50 ms into the frame wait after it
        std::optional<int> secondAt;  // the column of a second signal
        bool darken;                 // unattended: dark columns after the stop
        std::optional<int> secondAtDark;  // a second signal during the dark columns, after this many
        int columnsSent;             // columns of the movie sent
        int darkSent;                // dark columns sent
    };
    const Row rows[] = {
        {"SIGTERM in a column wait: the frame completes", SIGTERM, 18 + 5, false, std::nullopt, false, std::nullopt,
         36, 0},
        {"SIGINT in a column wait", SIGINT, 18 + 5, false, std::nullopt, false, std::nullopt, 36, 0},
        {"SIGHUP in the frame's wait: it ends there", SIGHUP, 18, true, std::nullopt, false, std::nullopt, 18, 0},
        {"a second signal: after the column step in progress", SIGTERM, 18 + 5, false, 18 + 8, false, std::nullopt,
         26, 0},
        {"two at once: after the column step in progress", SIGTERM, 18 + 5, false, 18 + 5, false, std::nullopt, 23, 0},
        {"unattended: 18 dark columns after the frame", SIGTERM, 18 + 5, false, std::nullopt, true, std::nullopt, 36,
         18},
        {"unattended, a second signal among the dark columns", SIGTERM, 18 + 5, false, std::nullopt, true, 3, 36, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Frames of 2 s: a frame's wait that were not cut short would show.
        StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", MovieXml(WordFrames(4, 1), 2000)}});
        app::StopSignals stopSignals([this](int received) { form->Stop(received >= 2); });
        int columns = 0, dark = 0;
        bool darkening = false;
        std::optional<Clock::time_point> signalled;
        const auto send = [&] {
            if (!signalled) signalled = Clock::now();
            ::raise(row.signal);
        };
        std::vector<Clock::time_point> at;  // of each call
        card.onCall = [&](const testsupport::CardCall& call) {
            at.push_back(Clock::now());
            if (call.kind != kCardCallAnalog || call.first != 1 || call.second != 255) return;
            if (darkening) {
                if (row.secondAtDark && ++dark == *row.secondAtDark) send();
                return;
            }
            ++columns;
            if (columns == row.firstAt) {
                if (row.inFrameWait) QTimer::singleShot(50, send);
                else send();
            }
            if (row.secondAt && columns == *row.secondAt) send();
        };
        form->show();
        form->Button1->click();
        const auto stoppedAfter = Clock::now() - signalled.value_or(Clock::now());
        EXPECT_TRUE(signalled.has_value());
        EXPECT_EQ(form->RunDepth(), 0);
        EXPECT_TRUE(form->Stopping());
        EXPECT_FALSE(form->isVisible()) << "the window closes once the run has returned";
        // Within the rest of the frame, not after the frame's 2 s wait.
        EXPECT_LT(stoppedAfter, std::chrono::milliseconds(1000));
        const std::size_t movieCalls = card.calls.size();
        if (row.darken) {
            darkening = true;
            form->DarkenMatrix();
        }
        EXPECT_EQ(card.Columns(), row.columnsSent + row.darkSent);
        // Every column step is whole: outputs off and strobe low at the end.
        std::vector<std::string> expected;
        for (int c = 0; c < row.columnsSent; ++c)
            for (const auto& call : RecordingCard::ColumnTrace(c < 18 ? 1 : 2)) expected.push_back(call);
        const auto trace = card.Trace();
        EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + static_cast<long>(movieCalls)), expected);
        EXPECT_EQ(std::vector<std::string>(trace.begin() + static_cast<long>(movieCalls), trace.end()),
                  Columns(row.darkSent, 0));
        // No strobe and no pause after it is cut short, those a signal came in
        // included: from strobe high to low (calls 2 and 4 of a column's 6),
        // and from "all off" to the next column (6 and 7), 1 ms at least.
        ASSERT_EQ(at.size(), card.calls.size());
        for (std::size_t c = 0; c + 6 <= at.size(); c += 6) {
            SCOPED_TRACE("column " + std::to_string(c / 6 + 1));
            EXPECT_GE(at[c + 3] - at[c + 1], std::chrono::milliseconds(1));
            if (c + 6 < at.size()) {
                EXPECT_GE(at[c + 6] - at[c + 5], std::chrono::milliseconds(1));
            }
        }
        EXPECT_TRUE(reports.shown.empty());
        Unit1::SetApplicationEnding(false);
    }
}

// A signal while no run goes closes the window at once.
TEST_F(StopSignalTest, WithoutARunTheWindowClosesAtOnce) {
    StartLoaded({{"a", "a.xml", "0"}}, {{"a.xml", MovieXml(WordFrames(1, 1), 5)}});
    int stops = 0;
    app::StopSignals stopSignals([&](int received) {
        form->Stop(received >= 2);
        ++stops;
    });
    form->show();
    ::raise(SIGTERM);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return stops == 1; }, 10'000));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(card.calls.empty());
}

// A signal that comes before the handler exists waits for it (held since
// main began), and reaches it once it is in place; the handler runs with the
// three blocked; on the way out the three are left ignored.
TEST_F(StopSignalTest, HeldUntilTheHandlerIsInPlaceIgnoredAfterIt) {
    constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    const auto action = [](int signal) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        return now;
    };
    const auto blocked = [](int signal) {
        sigset_t mask;
        ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        return sigismember(&mask, signal) == 1;
    };
    // As at the start of a program: the default action, which ends it.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (const int signal : kSignals) ::sigaction(signal, &byDefault, nullptr);
    app::StopSignals::Hold();
    for (const int signal : kSignals) EXPECT_TRUE(blocked(signal)) << signal;
    ::raise(SIGTERM);
    std::vector<int> calls;
    {
        app::StopSignals stopSignals([&](int received) { calls.push_back(received); });
        for (const int signal : kSignals) {
            SCOPED_TRACE(signal);
            EXPECT_FALSE(blocked(signal));
            const struct sigaction installed = action(signal);
            EXPECT_NE(installed.sa_handler, SIG_DFL);
            EXPECT_NE(installed.sa_handler, SIG_IGN);
            for (const int other : kSignals) EXPECT_EQ(sigismember(&installed.sa_mask, other), 1) << other;
        }
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !calls.empty(); }, 10'000));
        EXPECT_EQ(calls, std::vector<int>{1});
    }
    for (const int signal : kSignals) EXPECT_EQ(action(signal).sa_handler, SIG_IGN) << signal;
}

}  // namespace
