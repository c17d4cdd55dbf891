#pragma once
// A display that is gone. At the start of unattended play (a user unit that
// inherited DISPLAY from a session since ended, an X server that crashed)
// Qt would abort, and the unit's restarts would loop: the offscreen platform
// stands in, with one line on standard error. While the program plays, Qt
// ends it at once when the X connection breaks (exit 1, from inside the
// event loop, with the strobe perhaps high): the end is made clean first.

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace app {

// Before the QApplication is made, under --play with no platform named (no
// QT_QPA_PLATFORM, no -platform) but a display named (DISPLAY or
// WAYLAND_DISPLAY): lists the offscreen platform after the display's in
// QT_QPA_PLATFORM, and returns the display as named ("DISPLAY=:0"), for the
// line that says it was not opened. nullopt, and nothing changed, otherwise.
std::optional<std::string> OffscreenBehindTheDisplay(bool play, bool platformNamed);

// While it lives, Qt's lines about its platform plug-ins (the display that
// cannot be opened, the plug-in that could not be loaded) are dropped.
class QuietPlatformLines {
public:
    QuietPlatformLines();
    ~QuietPlatformLines();
    QuietPlatformLines(const QuietPlatformLines&) = delete;
    QuietPlatformLines& operator=(const QuietPlatformLines&) = delete;
};

// While it lives, `lost` is called when Qt says that the X connection broke,
// right before Qt ends the program; it should end the program itself. Every
// other line goes on to the handler before it.
class DisplayLoss {
public:
    explicit DisplayLoss(std::function<void()> lost);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    // Whether Qt's line `message` says that the X connection broke.
    static bool SaysTheConnectionBroke(const QString& message);
};

}  // namespace app
