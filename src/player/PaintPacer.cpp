#include "PaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "PumpWait.h"

namespace player {
int ScreenFrameMs(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    const double hz = screen ? screen->refreshRate() : 0;
    return hz >= 1 ? std::clamp(static_cast<int>(1000 / hz), 1, 100) : 16;
}

PaintPacer::PaintPacer(QWidget& window) : QObject(&window), window_(window) {
    deferred_.setSingleShot(true);
    deferred_.setTimerType(Qt::PreciseTimer);
    Unit1::MarkPaintOnly(deferred_);
    connect(&deferred_, &QTimer::timeout, this, &PaintPacer::PaintNow);
    window_.installEventFilter(this);
}

// The widgets ask for a paint of everything marked since the last one with
// one update request to their window; held back, the request is sent again
// once a refresh interval has passed, and nothing marked meanwhile is lost.
bool PaintPacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::UpdateRequest) return false;
    const int frameMs = ScreenFrameMs(window_);
    if (!sincePaint_.isValid() || sincePaint_.elapsed() >= frameMs) {
        deferred_.stop();
        sincePaint_.start();
        return false;
    }
    if (!deferred_.isActive()) deferred_.start(static_cast<int>(frameMs - sincePaint_.elapsed()));
    return true;
}

void PaintPacer::PaintNow() {
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window_, &request);
}

}  // namespace player
