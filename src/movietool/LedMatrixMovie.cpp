// The entry of led-matrix-movie, which writes movies and playlist entries
// from texts and pictures. A core application (no display) makes Qt's image
// readers find their plug-ins the usual way. A stop signal leaves no
// temporary file behind.
#include <QCoreApplication>

#include <string>
#include <vector>

#include "moviemaker/TemporaryFiles.h"
#include "movietool/MovieTool.h"
#include "runtime/Utf8Locale.h"

int main(int argc, char* argv[]) {
    moviemaker::RemoveTemporariesOnStopSignals();
    runtime::UseUtf8CharacterLocale();
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    QCoreApplication application(argc, argv);
    return movietool::RunMovieTool(arguments);
}
