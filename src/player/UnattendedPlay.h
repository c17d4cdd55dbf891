#pragma once
// Unattended play, for a matrix that nobody looks after: "Play Playlist" is
// pressed once the window is up, and again one refresh interval after each
// run it started ends, however it ended, so the playlist plays round and
// round and picks up edits to it.

#include <QObject>
#include <QTimer>

#include "Unit1.h"

namespace player {

class UnattendedPlay : public QObject {
    Q_OBJECT

public:
    // The first press comes once the event loop runs. `form` must outlive this object.
    explicit UnattendedPlay(Unit1::TForm1& form);

private:
    void Press();

    Unit1::TForm1& form_;
    QTimer next_;
};

}  // namespace player
