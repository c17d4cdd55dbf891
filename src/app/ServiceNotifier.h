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

class ServiceNotifier : public QObject {
public:
    ServiceNotifier();

    // Whether a service manager listens.
    bool Active() const { return active_; }
    // "READY=1", once.
    void Ready();
    // "STOPPING=1", once.
    void Stopping();
    // "STATUS=<text>", when the text differs from the last one sent.
    void Status(const QString& text);
    // From now on, while active, the status names the entry whose movie
    // `form` plays, as each frame begins.
    void FollowPlayback(Unit1::TForm1& form);

private:
    void Send(const QByteArray& state);

    bool active_;
    bool ready_ = false, stopping_ = false;
    QString status_;
    // Pings at half the watchdog's interval from the event loop, which also
    // runs inside playback's waits and nested runs: a loop that hangs stops
    // them. A child named "watchdog", whose ticks can be counted.
    QTimer watchdog_{this};
};

}  // namespace app
