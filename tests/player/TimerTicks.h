#pragma once
// Driving and watching Timer1's ticks: a tick delivered by the timer itself
// through the event loop (which never runs a timer's handler inside itself,
// so a report shown inside the handler would stop the ticks), a log of the
// real ticks, and a wait for a condition under a running loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace testsupport {

// Reports are titled by the program's file name with every letter after the
// first in lower case; the test program's name is all lower case already.
inline const QString kReportTitle = "player_window_tests";

// Brings the timer's next tick forward to the next pass of the event loop;
// from that tick on the timer keeps its own interval again, counted from the
// end of the tick's handlers.
class NextTickNow {
public:
    explicit NextTickNow(QTimer* timer) : timer_(timer), interval_(timer->interval()) {
        QObject::connect(timer, &QTimer::timeout, &context_, [this] {
            if (fired) return;
            fired = true;
            timer_->setInterval(interval_);
        });
        timer->start(0);
    }
    bool fired = false;

private:
    QTimer* timer_;
    int interval_;
    QObject context_;  // disconnects when it goes
};

// One tick now, delivered by the timer through the event loop; then what the
// tick left queued is dispatched too, its report among it.
inline void FireTick(QTimer* timer) {
    NextTickNow tick(timer);
    while (!tick.fired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// A tick off the timer's schedule, sent straight to its handler: only for
// tests of when the timer fires next, which a real early tick would change.
inline void TickOffSchedule(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout"); }

// Records, for every tick, the time since `clock` started and whatever
// `probe` reads; connected after the window's handler, so it sees the
// handler's results.
template <class T>
class TickLog {
public:
    struct Tick {
        qint64 ms;
        T seen;
    };
    std::vector<Tick> ticks;

    TickLog(QTimer* timer, const QElapsedTimer& clock, std::function<T()> probe) {
        QObject::connect(timer, &QTimer::timeout, &context_,
                         [this, &clock, probe] { ticks.push_back({clock.elapsed(), probe()}); });
    }

private:
    QObject context_;  // disconnects when the log goes
};

// Runs the event loop until `done` holds or `timeoutMs` passed; true if done.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs) return false;
        QTest::qWait(5);
    }
    return true;
}

}  // namespace testsupport
