// A display that is gone: unattended, the offscreen platform is listed
// behind the display's, Qt's lines about the platforms it tried are dropped
// while the application is made, and Qt's line about a broken X connection
// calls the clean end once, every line still reaching the handler before.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <vector>

#include "app/DisplayLoss.h"

namespace {

// Keeps the lines that reach it, in place of the handler before it while it lives.
class LineCatcher {
public:
    LineCatcher() { previous_ = qInstallMessageHandler(Catch); }
    ~LineCatcher() { qInstallMessageHandler(previous_); }
    static inline std::vector<QString> lines;

private:
    static void Catch(QtMsgType, const QMessageLogContext&, const QString& message) { lines.push_back(message); }
    QtMessageHandler previous_;
};

// Sets the three variables for one row, and puts them back afterwards.
class Environment {
public:
    Environment() {
        for (const char* name : kNames) saved_.push_back(Value(name));
    }
    ~Environment() {
        for (std::size_t i = 0; i < std::size(kNames); ++i) Set(kNames[i], saved_[i]);
    }
    static void Set(const char* name, const std::optional<QByteArray>& value) {
        if (value) qputenv(name, *value);
        else qunsetenv(name);
    }
    static std::optional<QByteArray> Value(const char* name) {
        if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
        return qgetenv(name);
    }

private:
    static constexpr const char* kNames[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::optional<QByteArray>> saved_;
};

TEST(DisplayLoss, OffscreenOnlyBehindADisplayNamedUnattended) {
    const struct {
        const char* name;
        bool play, platformNamed;
        std::optional<QByteArray> platform, x11, wayland;
        std::optional<std::string> named;
        std::optional<QByteArray> platformAfter;
    } rows[] = {
        {"unattended on X11", true, false, std::nullopt, ":3", std::nullopt, "DISPLAY=:3", "xcb;offscreen"},
        {"unattended on Wayland", true, false, std::nullopt, std::nullopt, "wayland-1", "WAYLAND_DISPLAY=wayland-1",
         "wayland;xcb;offscreen"},
        {"unattended with both", true, false, std::nullopt, ":3", "wayland-1", "WAYLAND_DISPLAY=wayland-1, DISPLAY=:3",
         "wayland;xcb;offscreen"},
        {"with the window: a display that is gone stays an error", false, false, std::nullopt, ":3", std::nullopt,
         std::nullopt, std::nullopt},
        {"a platform named in QT_QPA_PLATFORM is kept", true, false, "xcb", ":3", std::nullopt, std::nullopt, "xcb"},
        {"a platform named with -platform is kept", true, true, std::nullopt, ":3", std::nullopt, std::nullopt,
         std::nullopt},
        {"no display named: nothing to fall back from", true, false, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Environment environment;
        Environment::Set("QT_QPA_PLATFORM", row.platform);
        Environment::Set("DISPLAY", row.x11);
        Environment::Set("WAYLAND_DISPLAY", row.wayland);
        EXPECT_EQ(app::OffscreenBehindTheDisplay(row.play, row.platformNamed), row.named);
        EXPECT_EQ(Environment::Value("QT_QPA_PLATFORM"), row.platformAfter);
    }
}

// While the application is made, Qt's lines about its platform plug-ins are
// dropped; other lines, and those once it is made, pass.
TEST(DisplayLoss, PlatformLinesAreQuietWhileTheApplicationIsMade) {
    const QLoggingCategory xcb("qt.qpa.xcb"), plugin("qt.qpa.plugin"), other("qt.widgets");
    LineCatcher catcher;
    LineCatcher::lines.clear();
    {
        app::QuietPlatformLines quiet;
        qCWarning(xcb) << "could not connect to display :77";
        qCWarning(plugin) << "Could not load the Qt platform plugin \"xcb\"";
        qCWarning(other) << "passes";
        qWarning("passes too");
    }
    qCWarning(xcb) << "passes once made";
    EXPECT_EQ(LineCatcher::lines, (std::vector<QString>{"passes", "passes too", "passes once made"}));
}

// Qt's line about a broken X connection calls the end once; every line,
// that one too, reaches the handler before.
TEST(DisplayLoss, TheBrokenConnectionCallsTheEndOnce) {
    LineCatcher catcher;
    LineCatcher::lines.clear();
    int ends = 0;
    {
        app::DisplayLoss loss([&] { ++ends; });
        qWarning("QXcbConnection: XCB error: 3 (BadWindow)");
        EXPECT_EQ(ends, 0);
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        EXPECT_EQ(ends, 1);
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        EXPECT_EQ(ends, 1);
    }
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(LineCatcher::lines.size(), 4u);
}

}  // namespace
