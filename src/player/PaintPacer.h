#pragma once
// Paints a window at most once per screen refresh, and during playback only
// where a wait has time for it. Its controls still change state the moment
// they are told; only bringing what they show to the screen waits. Playback
// changes the column field and the strobe boxes twice per column, some
// hundred times a second, between waits of one millisecond: a paint that
// lands in one of those stretches it, and with it the column on the card.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace player {

// The refresh interval of the screen `widget` is on, in whole milliseconds (16 when unknown).
int ScreenFrameMs(const QWidget& widget);

class PaintPacer : public QObject {
    Q_OBJECT

public:
    // Paces `window`, a top-level window, for the pacer's life; `window` must outlive it.
    explicit PaintPacer(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MayPaintNow() const;
    void Hold();
    void PaintNow();

    QWidget& window_;
    QElapsedTimer sincePaint_;
    QTimer deferred_;
    bool held_ = false;            // an update request is held back
    bool waitingForRoom_ = false;  // a call at the next wait with room is due
};

}  // namespace player
