// The report of a failure that ends the start.
#include <QMessageBox>
#include <QRegularExpression>

#include <optional>

#include "BoxWatchdog.h"
#include "PlayerFixture.h"
#include "app/StartupFailure.h"
#include "runtime/Exceptions.h"

namespace {

class StartupFailureTest : public testsupport::PlayerTest {};

// A failure that ends the start: the "Anwendungsfehler" box names the kind,
// the program file and the code address, then the message; exit code 1.
TEST_F(StartupFailureTest, AnwendungsfehlerBox) {
    std::optional<runtime::Exception> failure;
    try {
        Start();
    } catch (const runtime::Exception& e) {
        failure = e;
    }
    ASSERT_TRUE(failure);
    testsupport::BoxWatchdog watchdog;
    testing::internal::CaptureStderr();
    const int exitCode = app::ReportStartupFailure(*failure);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, 1);
    ASSERT_TRUE(watchdog.seen);
    EXPECT_EQ(watchdog.seen->icon, QMessageBox::Critical);
    EXPECT_EQ(watchdog.seen->buttons, QMessageBox::Ok);
    EXPECT_EQ(watchdog.seen->title, "Anwendungsfehler");
    EXPECT_EQ(watchdog.seen->format, Qt::PlainText);
    const QRegularExpression text(
        "^Exception EDOMParseError in Modul app_tests bei ([0-9A-F]{16})\\.\n"
        "Das System kann die angegebene Datei nicht finden\nLinie: 0\n\n$");
    const auto match = text.match(watchdog.seen->text);
    EXPECT_TRUE(match.hasMatch()) << watchdog.seen->text.toStdString();
    EXPECT_NE(match.captured(1), "0000000000000000");
    // The offscreen platform may add a warning of its own after it.
    EXPECT_TRUE(err.starts_with(watchdog.seen->text.toStdString())) << err;
}

}  // namespace
