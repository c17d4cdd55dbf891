#pragma once
// The error report: a failure that leaves an event handler is shown in a
// message box titled by the program's name, and the program goes on.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace Unit1 {

// Where reports are shown; tests put a recorder here instead of a real box.
class ErrorReportSink {
public:
    virtual ~ErrorReportSink() = default;
    virtual void Show(const QString& title, const QString& text) = 0;
    // Writes one line about a failure, shown or not; standard error unless told otherwise.
    virtual void Log(const std::string& line);
};

// A modal box with the error icon and an OK button.
class MessageBoxSink : public ErrorReportSink {
public:
    explicit MessageBoxSink(QWidget* parent) : parent_(parent) {}
    ~MessageBoxSink() override;
    void Show(const QString& title, const QString& text) override;

private:
    QWidget* parent_;
    // One box for every report, its text changed: each new box filed its
    // icons in Qt's shared pixmap cache under new keys, and a playlist that
    // stays broken reports once a second.
    QPointer<QMessageBox> box_;
};

// Shows nothing: for unattended play, where no one is there to click a box
// away. Every failure goes to `log` (standard error, with repeats held back).
class StandardErrorOnlySink : public ErrorReportSink {
public:
    explicit StandardErrorOnlySink(std::function<void(const std::string&)> log) : log_(std::move(log)) {}
    void Show(const QString&, const QString&) override {}
    void Log(const std::string& line) override { log_(line); }

private:
    std::function<void(const std::string&)> log_;
};

// Shows one report at a time: the refresh tick goes on firing under an open
// box, and its failures must not pile up one box inside the other. Every
// failure is logged with its kind, shown or not.
class FailureReporter {
public:
    explicit FailureReporter(ErrorReportSink& sink);
    // Shows the report now, inside the handler that failed.
    void Report(const std::string& kind, const std::string& message);
    // Shows the report once the failed handler has returned, at the next
    // dispatch of events. A timer never runs its handler inside itself, so a
    // tick that waited for its report to be closed would stop the ticks
    // until then. While one report waits to be shown, others are only
    // written to standard error.
    void ReportAfterHandler(const std::string& kind, const std::string& message);
    // Shows the report still waiting, if any, now.
    void ShowPending();

private:
    void Show(const std::string& message);

    ErrorReportSink& sink_;
    bool open_ = false;
    std::optional<std::string> pending_;
    QObject queue_;  // a report waiting to be shown goes with the reporter
};

// The running program's file name, without folders.
std::string ProgramFileName();

}  // namespace Unit1
