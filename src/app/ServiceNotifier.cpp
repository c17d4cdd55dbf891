#include "ServiceNotifier.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>

#include "player/PumpWait.h"
#include "player/Unit1.h"

namespace app {

ServiceNotifier::ServiceNotifier() : active_(qEnvironmentVariableIsSet("NOTIFY_SOCKET")) {
    watchdog_.setObjectName("watchdog");
    if (!active_) return;
    std::uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) return;
    // Under half the interval, so that a ping held up by a handler for a
    // moment still comes in time.
    const auto pingMs = static_cast<int>(std::clamp<std::uint64_t>(usec * 2 / 5 / 1000, 1, 24 * 3600 * 1000));
    watchdog_.setInterval(pingMs);
    watchdog_.setTimerType(Qt::PreciseTimer);
    // Its ticks are no message: they must not end a wait once the window is closing.
    Unit1::MarkHousekeeping(watchdog_);
    connect(&watchdog_, &QTimer::timeout, this, [this] { Send("WATCHDOG=1"); });
    Send("WATCHDOG=1");
    watchdog_.start();
}

void ServiceNotifier::Ready() {
    if (ready_) return;
    ready_ = true;
    Send("READY=1");
}

void ServiceNotifier::Stopping() {
    if (stopping_) return;
    stopping_ = true;
    Send("STOPPING=1");
}

void ServiceNotifier::Status(const QString& text) {
    if (!active_ || text == status_) return;
    status_ = text;
    Send("STATUS=" + text.toUtf8());
}

void ServiceNotifier::FollowPlayback(Unit1::TForm1& form) {
    if (!active_) return;
    connect(&form, &Unit1::TForm1::FrameStarted, this, [this, &form](std::int32_t) {
        Status(QStringLiteral("Playing entry %1: %2")
                   .arg(Unit1::PlaylistIndex + 1)
                   .arg(QString::fromStdString(form.XMLDocument1.FileName())));
    });
}

void ServiceNotifier::Send(const QByteArray& state) {
    if (active_) sd_notify(0, state.constData());
}

}  // namespace app
