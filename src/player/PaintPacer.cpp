#include "PaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <chrono>

#include "PumpWait.h"

namespace player {
namespace {

// A wait with this much time left takes a paint without ending late.
constexpr auto kPaintRoom = std::chrono::milliseconds(3);
// Playback of frames shorter than kPaintRoom has no such wait; its window is
// still painted this often.
constexpr qint64 kLongestHoldMs = 100;

}  // namespace

int ScreenFrameMs(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    const double hz = screen ? screen->refreshRate() : 0;
    return hz >= 1 ? std::clamp(static_cast<int>(1000 / hz), 1, 100) : 16;
}

PaintPacer::PaintPacer(QWidget& window) : QObject(&window), window_(window) {
    deferred_.setSingleShot(true);
    deferred_.setTimerType(Qt::PreciseTimer);
    Unit1::MarkHousekeeping(deferred_);
    connect(&deferred_, &QTimer::timeout, this, &PaintPacer::PaintNow);
    window_.installEventFilter(this);
}

// The widgets ask for a paint of everything marked since the last one with
// one update request to their window; held back, the request is sent again
// later, and nothing marked meanwhile is lost.
bool PaintPacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::UpdateRequest) return false;
    if (MayPaintNow()) {
        deferred_.stop();
        held_ = false;
        sincePaint_.start();
        return false;
    }
    held_ = true;
    Hold();
    return true;
}

// Too soon after the last paint: until a refresh interval has passed. For
// want of room in the wait in progress: until the next wait that has room
// begins, or until it has been held too long, whichever comes first; never
// by waking the loop again and again to look.
void PaintPacer::Hold() {
    if (deferred_.isActive()) return;
    const qint64 sinceMs = sincePaint_.elapsed();
    const int frameMs = ScreenFrameMs(window_);
    if (sinceMs < frameMs) {
        deferred_.start(static_cast<int>(frameMs - sinceMs));
        return;
    }
    deferred_.start(static_cast<int>(std::max<qint64>(kLongestHoldMs - sinceMs, 1)));
    if (waitingForRoom_) return;
    waitingForRoom_ = true;
    Unit1::AtNextWaitWithRoom(*this, kPaintRoom, [this] {
        waitingForRoom_ = false;
        PaintNow();
    });
}

// Once a refresh interval has passed: at once outside playback's waits, in a
// wait that has room for it, and in any case once it has been held too long
// (a box opened inside a wait, frames too short to paint in).
bool PaintPacer::MayPaintNow() const {
    if (!sincePaint_.isValid()) return true;
    const qint64 sinceMs = sincePaint_.elapsed();
    if (sinceMs < ScreenFrameMs(window_)) return false;
    if (sinceMs >= kLongestHoldMs) return true;
    const auto left = Unit1::WaitTimeLeft();
    return !left || *left >= kPaintRoom;
}

void PaintPacer::PaintNow() {
    if (!held_) return;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window_, &request);
}

}  // namespace player
