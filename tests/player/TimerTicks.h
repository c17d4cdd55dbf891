#pragma once
// Driving and watching Timer1's ticks: a tick fired through the timer's own
// signal (so it runs the handler and its error report as a real tick does),
// a log of the real ticks, and a wait for a condition under a running loop.

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace testsupport {

// Reports are titled by the program's file name with every letter after the
// first in lower case; the test program's name is all lower case already.
inline const QString kReportTitle = "player_window_tests";

// One tick now, the way the timer delivers it.
inline void FireTick(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout"); }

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
