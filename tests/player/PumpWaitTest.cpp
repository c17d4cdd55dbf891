// The responsive wait: never early, late only by what its dispatched
// handlers take, immune to the tick's wrap, and cut short once the
// application is ending.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <thread>

#include "player/PumpWait.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class PumpWaitTest : public ::testing::Test {
protected:
    void TearDown() override {
        Unit1::SetApplicationEnding(false);
        Unit1::SetTickOffset(0);
    }

    // How long PumpWait(ms) took.
    static Clock::duration Timed(std::int32_t ms, Unit1::WaitEnd end = Unit1::WaitEnd::Endable) {
        const auto start = Clock::now();
        Unit1::PumpWait(ms, end);
        return Clock::now() - start;
    }
};

// What the innermost wait has left: none outside a wait, the inner one's
// inside a nested wait, the outer one's again once the inner has returned.
TEST_F(PumpWaitTest, TimeLeftIsTheInnermostWaits) {
    EXPECT_FALSE(Unit1::WaitTimeLeft());
    std::optional<Clock::duration> outerAtStart, inner, outerAfterInner;
    QObject context;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            outerAtStart = Unit1::WaitTimeLeft();
            QMetaObject::invokeMethod(&context, [&] { inner = Unit1::WaitTimeLeft(); }, Qt::QueuedConnection);
            Unit1::PumpWait(5);
            outerAfterInner = Unit1::WaitTimeLeft();
        },
        Qt::QueuedConnection);
    Unit1::PumpWait(200);
    ASSERT_TRUE(outerAtStart && inner && outerAfterInner);
    EXPECT_GT(*outerAtStart, milliseconds(100));
    EXPECT_LE(*outerAtStart, milliseconds(200));
    EXPECT_GT(*inner, Clock::duration::zero());
    EXPECT_LE(*inner, milliseconds(5));
    EXPECT_GT(*outerAfterInner, *inner);
    EXPECT_LT(*outerAfterInner, *outerAtStart);
    EXPECT_FALSE(Unit1::WaitTimeLeft());
}

// A call queued before the wait runs inside it only when there is a wait.
TEST_F(PumpWaitTest, DispatchesOnlyWhenItWaits) {
    struct Row {
        const char* name;
        std::int32_t ms;
        bool dispatches;
    };
    const Row rows[] = {{"zero", 0, false}, {"negative", -5, false}, {"20 ms", 20, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QObject context;  // drops the queued call if it never ran
        bool ran = false;
        QMetaObject::invokeMethod(&context, [&ran] { ran = true; }, Qt::QueuedConnection);
        const auto took = Timed(row.ms);
        EXPECT_EQ(ran, row.dispatches);
        if (row.dispatches) {
            EXPECT_GE(took, milliseconds(row.ms));
        } else {
            EXPECT_LT(took, milliseconds(50));
        }
    }
}

// The millisecond tick may roll over right after the start, and events that
// keep arriving wake the wait early; it must still last a full millisecond.
TEST_F(PumpWaitTest, OneMillisecondIsNeverShorter) {
    struct Row {
        const char* name;
        bool busy;
    };
    const Row rows[] = {{"quiet", false}, {"events arriving all the time", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTimer events;  // a zero timer fires at every pass of the loop
        if (row.busy) events.start(0);
        for (int i = 0; i < 200; ++i) {
            SCOPED_TRACE(i);
            ASSERT_GE(Timed(1), milliseconds(1));
        }
    }
}

// A handler dispatched inside the wait runs to its end before the time is
// looked at again: the wait ends late, never early.
TEST_F(PumpWaitTest, SlowHandlerInsideMakesItLate) {
    QObject context;
    bool ran = false;
    QTimer::singleShot(5, &context, [&ran] {
        std::this_thread::sleep_for(milliseconds(100));
        ran = true;
    });
    const auto took = Timed(30);
    EXPECT_TRUE(ran);
    EXPECT_GE(took, milliseconds(100));
    EXPECT_LT(took, milliseconds(1000));
}

// The 32-bit millisecond tick: it may wrap during the wait, and a handler
// inside the wait may hold it past its deadline for longer than 2^31 ms
// (here the tick jumps on by that much while the handler holds the wait).
// Either way the wait lasts its time and no longer than its handlers; a wait
// that spun instead is ended by a rescue after 2 s, and counted.
TEST_F(PumpWaitTest, TickWrap) {
    struct Row {
        const char* name;
        std::uint32_t ticksBeforeWrap;
        std::uint32_t heldTicks;  // the tick's jump while a handler holds the wait
    };
    const Row rows[] = {
        {"wraps during the wait", 50, 0},
        {"held past the deadline by 2^31 ms", 0x7FFFFFFFu, 0x80000000u},
        {"held past the deadline by 2^31 + 1000 ms", 0x7FFFFFFFu, 0x80000000u + 1000},
        {"held past the deadline by 2^32 - 1000 ms", 0x7FFFFFFFu, 0xFFFFFFFFu - 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Unit1::SetTickOffset(0);
        const std::uint32_t offset = 0xFFFFFFFFu - row.ticksBeforeWrap - Unit1::GetTickCount();
        Unit1::SetTickOffset(offset);
        QObject context;
        if (row.heldTicks) {
            QTimer::singleShot(5, &context, [&] {
                std::this_thread::sleep_for(milliseconds(250));
                Unit1::SetTickOffset(offset + row.heldTicks);
            });
        }
        bool rescued = false;
        QTimer::singleShot(2000, &context, [&] {
            rescued = true;
            Unit1::SetTickOffset(0);
            Unit1::EndWaitsInProgress();
        });
        const auto took = Timed(200);
        EXPECT_FALSE(rescued) << "the wait did not end by itself";
        EXPECT_GE(took, milliseconds(200));
        EXPECT_LT(took, milliseconds(1500));
        if (!row.heldTicks) {
            EXPECT_LT(Unit1::GetTickCount(), 1000u) << "the tick did not wrap";
        }
    }
}

// Ending the waits in progress ends the outer and the inner one, once the
// handler that ended them has returned; a whole wait keeps its time, and so
// does a wait begun later.
TEST_F(PumpWaitTest, EndingTheWaitsInProgress) {
    QObject context;
    Clock::duration inner{}, whole{}, later{};
    QTimer::singleShot(10, &context, [&] {
        QTimer::singleShot(10, &context, [] { Unit1::EndWaitsInProgress(); });
        inner = Timed(1000);
        later = Timed(50);
    });
    const auto outer = Timed(2000);
    EXPECT_LT(inner, milliseconds(500));
    EXPECT_GE(later, milliseconds(50));
    EXPECT_LT(outer, milliseconds(1000));

    QTimer::singleShot(10, &context, [&] {
        QTimer::singleShot(10, &context, [] { Unit1::EndWaitsInProgress(); });
        whole = Timed(100, Unit1::WaitEnd::Whole);
    });
    const auto aroundWhole = Timed(2000);
    EXPECT_GE(whole, milliseconds(100));
    EXPECT_LT(aroundWhole, milliseconds(1000));
}

// Once the application is ending, a wait dispatches what is pending and
// returns.
TEST_F(PumpWaitTest, ApplicationEndingReturnsAfterDispatching) {
    QObject context;
    bool ran = false;
    QMetaObject::invokeMethod(&context, [&ran] { ran = true; }, Qt::QueuedConnection);
    Unit1::SetApplicationEnding(true);
    const auto took = Timed(2000);
    EXPECT_TRUE(ran);
    EXPECT_LT(took, milliseconds(500));
}

}  // namespace
