#pragma once
// A window started in a fresh working folder holding inline fixture files,
// with a recording card and a recorder in place of the message boxes.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../support/TempFolder.h"
#include "RecordingCard.h"
#include "player/PumpWait.h"
#include "player/Unit1.h"

namespace testsupport {

class RecordingReports : public Unit1::ErrorReportSink {
public:
    std::vector<std::pair<QString, QString>> shown;  // title, text
    std::function<void()> whileShown;                // runs "inside" the box

    void Show(const QString& title, const QString& text) override {
        shown.emplace_back(title, text);
        if (whileShown) whileShown();
    }
    QStringList Texts() const {
        QStringList out;
        for (const auto& s : shown) out << s.second;
        return out;
    }
};

// "<ani>" entries for a playlist: name, path, replay text.
struct Entry {
    std::string name, path, replay;
};

inline std::string PlaylistXml(const std::string& name, const std::vector<Entry>& entries) {
    std::string xml = "<playlist><header><name>" + name + "</name></header>";
    for (const auto& e : entries)
        xml += "<ani><name>" + e.name + "</name><path>" + e.path + "</path><replay>" + e.replay + "</replay></ani>";
    return xml + "</playlist>";
}

// A movie of frames given as 8 rows each, all with the same duration.
inline std::string MovieXml(const std::vector<std::vector<std::string>>& frames, int durationMs,
                            const std::string& title = "T") {
    std::string xml = "<blm width=\"18\" height=\"8\" bits=\"1\" channels=\"1\"><header><title>" + title +
                      "</title><description/><creator/><author/><email/><loop/><duration>0</duration></header>";
    for (const auto& rows : frames) {
        xml += "<frame duration=\"" + std::to_string(durationMs) + "\">";
        for (const auto& r : rows) xml += "<row>" + r + "</row>";
        xml += "</frame>";
    }
    return xml + "</blm>";
}

// `count` frames whose row 0 column 1 holds the frame number's lowest bit, so
// the column words tell the frames apart: frame f writes (f % 2) at column 1.
inline std::vector<std::vector<std::string>> NumberedFrames(int count) {
    std::vector<std::vector<std::string>> frames;
    for (int f = 0; f < count; ++f) {
        std::vector<std::string> rows(8, std::string(18, '0'));
        rows[0][0] = f % 2 ? '1' : '0';
        frames.push_back(rows);
    }
    return frames;
}

class PlayerTest : public ::testing::Test {
protected:
    TempFolder folder;
    RecordingCard card;
    RecordingReports reports;
    std::unique_ptr<Unit1::TForm1> form;

    void SetUp() override { folder.Enter(); }

    void TearDown() override {
        form.reset();
        Unit1::SetApplicationEnding(false);
        Unit1::SetTickOffset(0);
    }

    void Write(const std::string& name, const std::string& content) { folder.Write(name, content); }

    // Builds the window as the program does (throws what start-up throws).
    Unit1::TForm1& Start() {
        form = std::make_unique<Unit1::TForm1>(card, &reports);
        return *form;
    }

    QStringList Memo1() const { return Unit1::MemoLines(form->Memo1); }
    QStringList Memo2() const { return Unit1::MemoLines(form->Memo2); }
};

}  // namespace testsupport
