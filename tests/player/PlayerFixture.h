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

#include "player/PumpWait.h"
#include "player/Unit1.h"
#include "support/FixtureXml.h"
#include "support/RecordingCard.h"
#include "support/RecordingReports.h"
#include "support/TempFolder.h"

namespace testsupport {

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
