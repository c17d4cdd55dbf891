#include "ServiceNotifier.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>

#include "RepeatedLines.h"
#include "UnattendedPlay.h"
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
    Status(Now());
}

void ServiceNotifier::Status(const QString& text) {
    // A line break would end the assignment: what follows it, a movie's file
    // name or a quoted line of a broken file, would be read as another one.
    const QString line = QString::fromStdString(OneLine(text.toStdString()));
    if (!active_ || line == status_) return;
    status_ = line;
    Send("STATUS=" + line.toUtf8());
}

void ServiceNotifier::FollowPlayback(Unit1::TForm1& form, const UnattendedPlay* rounds) {
    if (!active_) return;
    form_ = &form;
    rounds_ = rounds;
    connect(&form, &Unit1::TForm1::FrameStarted, this, [this](std::int32_t) {
        played_ = true;
        Refresh();
    });
    // After the click's own handler: a halt, or the run that "Weiter" started, is over.
    connect(form.Button2, &QPushButton::clicked, this, &ServiceNotifier::Refresh);
    if (rounds) connect(rounds, &UnattendedPlay::RoundDone, this, &ServiceNotifier::Refresh);
}

void ServiceNotifier::Refresh() {
    if (const QString now = Now(); !now.isEmpty()) Status(now);
}

QString ServiceNotifier::Now() const {
    if (stopping_) return QStringLiteral("Stopping");
    if (!form_) return {};
    if (rounds_ && rounds_->MissingCard())
        return QString::fromStdString(*rounds_->MissingCard()) + ", trying again before each round";
    // Before the first entry is loaded its index is -3: the halt is then at the first.
    const int entry = std::max(Unit1::PlaylistIndex, 0) + 1;
    if (Unit1::Halted) return QStringLiteral("Halted at entry %1, frame %2").arg(entry).arg(form_->Edit9->text());
    if (const auto backoff = rounds_ ? rounds_->BackingOff() : std::nullopt)
        return QStringLiteral("Retrying in %1 s: %2")
            .arg((backoff->delayMs + 999) / 1000)
            .arg(QString::fromStdString(backoff->reason));
    if (played_)
        return QStringLiteral("Playing entry %1: %2")
            .arg(entry)
            .arg(QString::fromStdString(form_->XMLDocument1.FileName()));
    return {};
}

void ServiceNotifier::Send(const QByteArray& state) {
    if (active_) sd_notify(0, state.constData());
}

}  // namespace app
