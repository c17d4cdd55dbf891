// The program entry: read the command line, enter the start folder, build the
// window (which opens and lists playlist.xml), show it, and dispatch window
// events until it is closed. Without arguments it starts in the working folder.
#include <QApplication>
#include <QDir>

#include <cstdio>
#include <memory>

#include "card/CardOutputs.h"
#include "card/K8055dLibrary.h"
#include "card/WatchedCard.h"
#include "player/CommandLine.h"
#include "player/MatrixWindow.h"
#include "player/StartFolder.h"
#include "player/StartupFailure.h"
#include "player/UnattendedPlay.h"
#include "player/Unit1.h"

namespace {

// Help and version are text only: they answer without a display as well.
void NoDisplayNeededForText(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (!player::AsksForTextOnly(arguments)) return;
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (qEnvironmentVariableIsSet(variable)) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace

int main(int argc, char* argv[]) {
    NoDisplayNeededForText(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(LED_MATRIX_PLAYER_VERSION);
    // The desktop entry's name: Wayland and task bars match the windows to it.
    QGuiApplication::setDesktopFileName("led-matrix-player");
    const player::CommandLine line = player::ParseCommandLine(QApplication::arguments());
    switch (line.outcome) {
        case player::CommandLine::Outcome::ShowHelp:
        case player::CommandLine::Outcome::ShowVersion: std::fputs(qUtf8Printable(line.text), stdout); return 0;
        case player::CommandLine::Outcome::Refuse:
            std::fprintf(stderr, "%s\n", qUtf8Printable(line.text));
            return player::kExitRefused;
        case player::CommandLine::Outcome::Start: break;
    }
    // Started from the menu with no playlist at hand, the choice opens in the
    // user's own, writable copy of the demo.
    const auto demo = [] {
        return player::DemoCopy(player::InstalledDemo(), QDir::home().filePath("led-matrix-demo"));
    };
    if (const auto exitCode = player::EnterStartFolder(line, player::AskForPlaylistFolder, demo)) return *exitCode;

    card::K8055dLibrary library;  // looked up at its first use
    card::CardOutputs outputs;
    card::WatchedCard card(library, outputs, [&library] { return card::DescribeLibrary(library); });
    // Unattended, nobody could click a box away: reports go to standard error only.
    std::unique_ptr<Unit1::ErrorReportSink> reports;
    if (line.play) reports = std::make_unique<Unit1::StandardErrorOnlySink>();
    std::unique_ptr<Unit1::TForm1> Form1;
    try {
        Form1 = std::make_unique<Unit1::TForm1>(card, reports.get());
    } catch (const std::exception& failure) {
        return Unit1::ReportStartupFailure(failure, !line.play);
    }
    player::MatrixWindow matrix(outputs);
    player::AttachToMainWindow(*Form1, matrix);
    Form1->show();
    if (line.matrix) matrix.show();
    std::unique_ptr<player::UnattendedPlay> unattended;
    if (line.play) unattended = std::make_unique<player::UnattendedPlay>(*Form1);
    const int exitCode = application.exec();
    unattended.reset();
    Form1.reset();
    Unit1::Playlist.reset();
    Unit1::Movie.reset();
    return exitCode;
}
