// The program entry: build the window (which opens and lists playlist.xml),
// show it, and dispatch window events until it is closed.
#include <QApplication>

#include <memory>

#include "card/K8055dLibrary.h"
#include "player/StartupFailure.h"
#include "player/Unit1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    card::K8055dLibrary card;  // looked up at its first use
    std::unique_ptr<Unit1::TForm1> Form1;
    try {
        Form1 = std::make_unique<Unit1::TForm1>(card);
    } catch (const std::exception& failure) {
        return Unit1::ReportStartupFailure(failure);
    }
    Form1->show();
    const int exitCode = application.exec();
    Form1.reset();
    Unit1::Playlist.reset();
    Unit1::Movie.reset();
    return exitCode;
}
