// The program entry: read the command line, enter the start folder, build the
// window (which opens and lists playlist.xml), show it, and dispatch window
// events until it is closed or a stop signal ends it. Without arguments it
// starts in the working folder.
#include <signal.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "app/DisplayLoss.h"
#include "app/ProgramIcon.h"
#include "app/RepeatedLines.h"
#include "app/ServiceNotifier.h"
#include "app/StartFolder.h"
#include "app/StartupFailure.h"
#include "app/StopSignals.h"
#include "app/UnattendedPlay.h"
#include "card/CardOperations.h"
#include "card/CardOutputs.h"
#include "card/K8055dLibrary.h"
#include "card/WatchedCard.h"
#include "player/ControlSurface.h"
#include "player/MatrixWindow.h"
#include "player/Unit1.h"
#include "remote/Mpris.h"
#include "remote/SurfacePlayer.h"
#include "remote/WebFront.h"
#include "remote/WebToken.h"
#include "runtime/Utf8Locale.h"

namespace {

void WriteLine(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Standard error may be a pipe whose reader has gone (`| logger` ended): a
// line written there is lost, and the program goes on.
void IgnoreBrokenPipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

// With no display to connect to, Qt's offscreen platform: refusals, help and
// unattended play need none, and an interactive start is refused below.
// A platform named on the command line or in QT_QPA_PLATFORM is kept.
bool NoDisplay(const QStringList& arguments) {
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (qEnvironmentVariableIsSet(variable)) return false;
    if (app::NamesPlatform(arguments)) return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    app::StopSignals::Hold();
    IgnoreBrokenPipe();
    runtime::UseUtf8CharacterLocale();
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i) rawArguments << QString::fromLocal8Bit(argv[i]);
    const bool noDisplay = NoDisplay(rawArguments);
    const auto display = app::OffscreenBehindTheDisplay(app::NamesPlay(rawArguments), app::NamesPlatform(rawArguments));
    std::optional<app::QuietPlatformLines> quiet;
    if (display) quiet.emplace();
    QApplication application(argc, argv);
    quiet.reset();
    QApplication::setApplicationVersion(LED_MATRIX_PLAYER_VERSION);
    // The desktop entry's name: Wayland and task bars match the windows to it.
    QGuiApplication::setDesktopFileName("led-matrix-player");
    // Both windows, and every box, show the package's icon.
    QApplication::setWindowIcon(app::ProgramIcon());
    const app::CommandLine line = app::ParseCommandLine(QApplication::arguments());
    switch (line.outcome) {
        case app::CommandLine::Outcome::ShowHelp:
        case app::CommandLine::Outcome::ShowVersion: std::fputs(qUtf8Printable(line.text), stdout); return 0;
        case app::CommandLine::Outcome::Refuse:
            std::fprintf(stderr, "%s\n", qUtf8Printable(line.text));
            return app::kExitRefused;
        case app::CommandLine::Outcome::Start: break;
    }
    const std::string program = QApplication::applicationName().toStdString();
    if (noDisplay && !line.play) {
        WriteLine(program +
                  ": no display (DISPLAY and WAYLAND_DISPLAY are not set): the window needs one; "
                  "--play plays without");
        return app::kExitRefused;
    }
    if (noDisplay) WriteLine(program + ": no display: playing on Qt's offscreen platform");
    if (display && QGuiApplication::platformName() == "offscreen")
        WriteLine(program + ": cannot open the display (" + *display + "): playing on Qt's offscreen platform");
    // Started from the menu with no playlist at hand, the choice opens in the
    // user's own, writable copy of the demo.
    const auto demo = [] { return app::DemoCopy(app::InstalledDemo(), QDir::home().filePath("led-matrix-demo")); };
    // A person at the chooser ends it with Ctrl+C, as any program.
    const auto choose = [](const QString& startFolder, const QString& why) {
        app::StopSignals::Release();
        return app::AskForPlaylistFolder(startFolder, why);
    };
    if (const auto exitCode = app::EnterStartFolder(line, choose, demo)) return *exitCode;

    // A token file others could read is refused before anything starts.
    std::string webToken;
    if (line.web) {
        try {
            webToken = remote::LoadOrMakeToken(remote::WhereTokenLives());
        } catch (const remote::TokenRefusal& refusal) {
            WriteLine(program + ": " + refusal.what());
            return app::kExitRefused;
        }
    }

    app::ServiceNotifier service;
    card::K8055dLibrary library;  // looked up at its first use
    card::CardOutputs outputs;
    card::WatchedCard card(library, outputs, [&library] { return card::DescribeLibrary(library); });
    // Unattended, nobody could click a box away: reports go to standard
    // error only, each on one line, and a failure that repeats for days is
    // written once a minute.
    app::RepeatedLines failures(WriteLine);
    std::unique_ptr<Unit1::ErrorReportSink> reports;
    if (line.play)
        reports = std::make_unique<Unit1::StandardErrorOnlySink>(
            [&failures](const std::string& l) { failures.Write(app::OneLine(l)); });
    std::unique_ptr<Unit1::TForm1> Form1;
    try {
        Form1 = std::make_unique<Unit1::TForm1>(
            card, reports.get(), line.play ? Unit1::StartFailure::Reported : Unit1::StartFailure::EndsTheStart);
    } catch (const std::exception& failure) {
        if (!line.play) app::StopSignals::Release();  // the box waits for a person
        return app::ReportStartupFailure(failure, !line.play);
    }
    if (line.card) Form1->SetCardAddress(*line.card);
    player::MatrixWindow matrix(outputs);
    player::AttachToMainWindow(*Form1, matrix);
    Form1->show();
    if (line.matrix) matrix.show();
    // Steering from outside goes through one surface. The web page comes
    // first: a certificate or key it cannot be served with refuses the start
    // before anything else is said.
    auto surface = std::make_unique<player::ControlSurface>(*Form1, outputs);
    std::unique_ptr<remote::SurfacePlayer> steered;
    std::unique_ptr<remote::WebFront> web;
    if (line.web) {
        steered = std::make_unique<remote::SurfacePlayer>(*surface);
        try {
            web = std::make_unique<remote::WebFront>(*steered, *line.web, webToken,
                                                     QDir::current().absoluteFilePath("playlist.xml").toStdString());
        } catch (const std::exception& failure) {
            WriteLine(program + ": " + failure.what());
            return app::kExitRefused;
        }
        for (const std::string& shown : web->StartLines()) WriteLine(program + ": " + shown);
    }
    // The desktop's media controls, when there is a desktop bus; a system
    // service has none and plays as before.
    std::string remoteOff;
    auto mpris = remote::Mpris::Start(QDBusConnection::sessionBus(), *surface, *Form1, remoteOff);
    if (!mpris && line.play) WriteLine(program + ": " + remoteOff + ": remote control on the desktop bus is off");

    // With the X connection broken, Qt ends the program at once. First the
    // column step in progress is completed and, unattended, the matrix
    // darkened; the exit code has a service restarted, and the next start
    // comes up offscreen.
    app::DisplayLoss displayLoss([&] {
        WriteLine(program + ": the display is gone: ending, for a start without it");
        card::FinishWithoutEvents(card, outputs.AnalogLevel(1) >= card::kStrobeThreshold,
                                  line.play ? card::kMatrixColumns : 0);
        std::fflush(nullptr);
        std::_Exit(1);
    });

    bool stoppedBySignal = false;
    app::StopSignals stopSignals([&](int received) {
        stoppedBySignal = true;
        service.Stopping();
        Form1->Stop(received >= 2);
    });
    std::unique_ptr<app::UnattendedPlay> unattended;
    if (line.play) {
        unattended =
            std::make_unique<app::UnattendedPlay>(*Form1, failures, WriteLine, [&service] { service.Ready(); });
        unattended->HoldWhile([&surface] { return surface->StoppedByCommand(); });
    } else QTimer::singleShot(0, &service, [&service] { service.Ready(); });
    service.FollowPlayback(*Form1, unattended.get());
    const int exitCode = application.exec();
    service.Stopping();
    web.reset();
    steered.reset();
    unattended.reset();
    // A stopped shop window is dark; a second signal does not wait for that.
    if (line.play && stoppedBySignal) Form1->DarkenMatrix();
    mpris.reset();
    surface.reset();
    Form1.reset();
    Unit1::Playlist.reset();
    Unit1::Movie.reset();
    return stoppedBySignal ? 0 : exitCode;
}
