#pragma once
// The window's error reports, caught instead of shown in message boxes. The
// one Qt header here: only programs that link the player include it.

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "player/Unit1.h"

namespace testsupport {

class RecordingReports : public Unit1::ErrorReportSink {
public:
    std::vector<std::pair<QString, QString>> shown;  // title, text
    std::function<void()> whileShown;                // runs "inside" the box
    std::function<void(const std::string&)> logTo;   // the failures' lines; standard error when unset

    void Show(const QString& title, const QString& text) override {
        shown.emplace_back(title, text);
        if (whileShown) whileShown();
    }
    void Log(const std::string& line) override {
        if (logTo) logTo(line);
        else Unit1::ErrorReportSink::Log(line);
    }
    QStringList Texts() const {
        QStringList out;
        for (const auto& s : shown) out << s.second;
        return out;
    }
};

}  // namespace testsupport
