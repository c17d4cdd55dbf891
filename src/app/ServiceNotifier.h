#pragma once
// The service manager's notify protocol (systemd's sd_notify): ready, the
// watchdog's pings, stopping, and a status line. Without NOTIFY_SOCKET in
// the environment the object does nothing and starts no timer.

#include <QObject>
#include <QString>
#include <QTimer>

namespace Unit1 {
class TForm1;
}

namespace app {

class UnattendedPlay;

class ServiceNotifier : public QObject {
public:
    ServiceNotifier();

    // Whether a service manager listens.
    bool Active() const { return active_; }
    // "READY=1", once.
    void Ready();
    // "STOPPING=1" and the status "Stopping", once.
    void Stopping();
    // "STATUS=<text>", its lines joined into one, when it differs from the
    // last one sent.
    void Status(const QString& text);
    // From now on, while active, the status says what is true of `form`'s
    // playback and of the unattended `rounds` (if any), first what matters
    // most: "Stopping"; "Card N not found, trying again before each round";
    // "Halted at entry n, frame f"; "Retrying in N s: <reason>"; "Playing
    // entry n: <movie file>" once a frame has begun. Both must outlive this.
    void FollowPlayback(Unit1::TForm1& form, const UnattendedPlay* rounds = nullptr);

private:
    void Send(const QByteArray& state);
    void Refresh();
    QString Now() const;

    bool active_;
    bool ready_ = false, stopping_ = false;
    QString status_;
    Unit1::TForm1* form_ = nullptr;
    const UnattendedPlay* rounds_ = nullptr;
    bool played_ = false;  // a frame has begun
    // Pings at half the watchdog's interval from the event loop, which also
    // runs inside playback's waits and nested runs: a loop that hangs stops
    // them. A child named "watchdog", whose ticks can be counted.
    QTimer watchdog_{this};
};

}  // namespace app
