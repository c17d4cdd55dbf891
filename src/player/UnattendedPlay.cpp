#include "UnattendedPlay.h"

#include "PumpWait.h"

namespace player {

UnattendedPlay::UnattendedPlay(Unit1::TForm1& form) : form_(form) {
    next_.setSingleShot(true);
    next_.setTimerType(Qt::PreciseTimer);
    connect(&next_, &QTimer::timeout, this, &UnattendedPlay::Press);
    next_.start(0);
}

void UnattendedPlay::Press() {
    // A closed window ends the program once its runs are over; nothing more to press.
    if (!form_.isVisible() || Unit1::ApplicationEnding()) return;
    // The click runs the whole run, with its report of a failure, before it returns.
    form_.Button5->click();
    if (form_.isVisible() && !Unit1::ApplicationEnding()) next_.start(form_.Timer1->interval());
}

}  // namespace player
