/*
 * Logs every failure and shows them one box at a time. Report shows its message at once, while
 * ReportAfterHandler parks it in pending_ and queues ShowPending; open_ is set as long as the sink
 * is showing, and failures arriving then are only logged.
 */
#include "ErrorReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

#include "runtime/ErrorReportText.h"

namespace Unit1 {

// The pointer turns null if the parent has already deleted the box, and deleting null does
// nothing.
MessageBoxSink::~MessageBoxSink() { delete box_; }

void MessageBoxSink::Show(const QString& title, const QString& text) {
    if (!box_) {
        box_ = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, parent_);
        // Failure texts quote file contents: never markup.
        box_->setTextFormat(Qt::PlainText);
    } else {
        box_->setWindowTitle(title);
        box_->setText(text);
    }
    // Blocks until the box is closed but keeps dispatching events, so further failures can arrive
    // meanwhile.
    box_->exec();
}

FailureReporter::FailureReporter(ErrorReportSink& sink) : sink_(sink) {}

void ErrorReportSink::Log(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

namespace {

std::string LogLine(const std::string& kind, const std::string& message) {
    return ProgramFileName() + ": " + kind + ": " + message;
}

}  // namespace

void FailureReporter::Report(const std::string& kind, const std::string& message) {
    sink_.Log(LogLine(kind, message));
    Show(message);
}

void FailureReporter::ReportAfterHandler(const std::string& kind, const std::string& message) {
    sink_.Log(LogLine(kind, message));
    if (open_ || pending_) return;
    pending_ = message;
    const auto show = [this] { ShowPending(); };
    QMetaObject::invokeMethod(&queue_, show, Qt::QueuedConnection);
}

void FailureReporter::ShowPending() {
    // Nothing is left when a direct call came before the queued one.
    if (!pending_) return;
    const std::string message = std::move(*pending_);
    pending_.reset();
    Show(message);
}

void FailureReporter::Show(const std::string& message) {
    if (open_) return;
    open_ = true;
    // Clears open_ even if the sink throws; otherwise no later report would be shown.
    struct Reopen {
        bool& open;
        ~Reopen() { open = false; }
    } reopen{open_};
    sink_.Show(QString::fromStdString(runtime::ReportTitle(ProgramFileName())),
               QString::fromStdString(runtime::ReportMessage(message)));
}

std::string ProgramFileName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString(); }

}  // namespace Unit1
