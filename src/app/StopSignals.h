#pragma once
// SIGTERM, SIGINT and SIGHUP as calls in the event loop. The handler only
// counts the signal and writes one byte into a pipe; a notifier on the
// pipe's other end makes the call, so stopping runs as an ordinary handler.

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace app {

class StopSignals : public QObject {
public:
    // Blocks the three signals, first thing in main: one that comes before
    // the object exists waits for its handler instead of ending the program
    // at its default.
    static void Hold();
    // Unblocks them with the action they have, for what waits on a person
    // before the object exists (a dialog), which a signal must still end.
    static void Release();

    // From now on until the object goes, the three signals call `stop` from
    // the event loop with the number of them received so far (1 for the
    // first; signals that came together make one call); those held since
    // Hold count too. Throws std::runtime_error when the pipe cannot be made.
    explicit StopSignals(std::function<void(int received)> stop);
    // Leaves the three signals ignored: the program is on its way out, and
    // one more must not end it halfway.
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Signals received so far, straight from the handler's count: true also
    // where the event loop does not run.
    static int Received();

private:
    void Drain();

    std::function<void(int)> stop_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace app
