/*
 * Hooks into Qt's message output, first to hush the start and later to notice a lost display. Qt
 * has one message handler for the whole process, so each class saves the one it replaces, passes
 * lines on to it and puts it back at its end. That state is file-wide: keep one object of each
 * class at a time.
 */
#include "DisplayLoss.h"

#include <QtGlobal>

#include <utility>

namespace app {
namespace {

// The handlers in place before each of ours.
QtMessageHandler beforeQuiet = nullptr, beforeWatch = nullptr;
std::function<void()> onLost;

void DropPlatformLines(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Fatal lines pass even here, as the program ends after them and the reason must be seen.
    if (type != QtFatalMsg && QByteArray(context.category ? context.category : "").startsWith("qt.qpa.")) return;
    beforeQuiet(type, context, message);
}

void WatchForLoss(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The callback is emptied before it is called, so a second such warning cannot start it again.
    if (type == QtWarningMsg && onLost && DisplayLoss::SaysTheConnectionBroke(message))
        std::exchange(onLost, nullptr)();
    beforeWatch(type, context, message);
}

}  // namespace

std::optional<std::string> OffscreenBehindTheDisplay(bool play, bool platformNamed) {
    if (!play || platformNamed || qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return std::nullopt;
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const bool x11 = qEnvironmentVariableIsSet("DISPLAY");
    if (!wayland && !x11) return std::nullopt;
    // Qt tries each in turn and takes the first that starts.
    qputenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb;offscreen" : "xcb;offscreen");
    std::string named;
    if (wayland) named = "WAYLAND_DISPLAY=" + qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
    // With both set the text reads "WAYLAND_DISPLAY=wayland-0, DISPLAY=:0".
    if (x11)
        named += (named.empty() ? "" : ", ") + std::string("DISPLAY=") + qEnvironmentVariable("DISPLAY").toStdString();
    return named;
}

QuietPlatformLines::QuietPlatformLines() { beforeQuiet = qInstallMessageHandler(DropPlatformLines); }

QuietPlatformLines::~QuietPlatformLines() { qInstallMessageHandler(beforeQuiet); }

DisplayLoss::DisplayLoss(std::function<void()> lost) {
    onLost = std::move(lost);
    beforeWatch = qInstallMessageHandler(WatchForLoss);
}

DisplayLoss::~DisplayLoss() {
    // The handler goes first, then the callback it uses.
    qInstallMessageHandler(beforeWatch);
    onLost = nullptr;
}

// Qt 6's own words, from its X11 plug-in.
bool DisplayLoss::SaysTheConnectionBroke(const QString& message) {
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

}  // namespace app
