/*
 * Reports the program's state to the service manager through sd_notify and, when a watchdog is
 * set, keeps pinging it from a timer; without NOTIFY_SOCKET at construction nothing is sent.
 */
#include "ServiceNotifier.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>

#include "PumpWait.h"

namespace player {

ServiceNotifier::ServiceNotifier() : active_(qEnvironmentVariableIsSet("NOTIFY_SOCKET")) {
    if (!active_) return;
    std::uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) return;
    // Pings come at half the watchdog period: 30000000 microseconds give 15000 ms. A period of
    // 1500 would give 0, which the clamp raises to 1, and the upper bound keeps the value within
    // int.
    const auto halfMs = static_cast<int>(std::clamp<std::uint64_t>(usec / 2000, 1, 24 * 3600 * 1000));
    watchdog_.setInterval(halfMs);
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

void ServiceNotifier::Send(const QByteArray& state) {
    if (active_) sd_notify(0, state.constData());
}

}  // namespace player
