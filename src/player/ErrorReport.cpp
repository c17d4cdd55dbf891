#include "ErrorReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

#include "runtime/ErrorReportText.h"

namespace Unit1 {

void MessageBoxSink::Show(const QString& title, const QString& text) {
    QMessageBox::critical(parent_, title, text, QMessageBox::Ok);
}

FailureReporter::FailureReporter(ErrorReportSink& sink) : sink_(sink) {}

void FailureReporter::Report(const std::string& kind, const std::string& message) {
    std::fprintf(stderr, "%s: %s: %s\n", ProgramFileName().c_str(), kind.c_str(), message.c_str());
    if (open_) return;
    open_ = true;
    struct Reopen {
        bool& open;
        ~Reopen() { open = false; }
    } reopen{open_};
    sink_.Show(QString::fromStdString(runtime::ReportTitle(ProgramFileName())),
               QString::fromStdString(runtime::ReportMessage(message)));
}

std::string ProgramFileName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
}

}  // namespace Unit1
