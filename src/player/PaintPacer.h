#pragma once
// Paints a window at most once per screen refresh. Its controls still change
// state the moment they are told; only bringing what they show to the screen
// waits for the next refresh. Playback changes the column field and the
// strobe boxes twice per column, some hundred times a second, and painting
// each change to the screen costs more time than the column's waits.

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
    void PaintNow();

    QWidget& window_;
    QElapsedTimer sincePaint_;
    QTimer deferred_;
};

}  // namespace player
