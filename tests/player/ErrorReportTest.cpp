// The error report for a failure that leaves a handler: one report at a
// time, every failure on standard error, the title and the final dot, the
// program going on; the real message boxes, pressed by a watchdog.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <chrono>
#include <filesystem>
#include <optional>

#include "PlayerFixture.h"
#include "QtPrinters.h"
#include "TimerTicks.h"
#include "BoxWatchdog.h"
#include "runtime/Exceptions.h"

namespace {

using testsupport::FireTick;
using testsupport::kReportTitle;
using testsupport::PlaylistXml;

const char* const kMissing = "Das System kann die angegebene Datei nicht finden\nLinie: 0\n";

class ErrorReportTest : public testsupport::PlayerTest {
protected:
    void StartWithPlaylist() {
        Write("playlist.xml", PlaylistXml("L", {{"a", "a.xml", "0"}}));
        Write("a.xml", testsupport::MovieXml(testsupport::NumberedFrames(1), 100, "A"));
        Start();
    }
    void RemovePlaylist() { std::filesystem::remove(folder.File("playlist.xml")); }
};

// A failure while a report is open is not shown in a second box, but both
// reach standard error with their kinds; once the box is closed, the next
// failure is shown again, and a tick that works lists as usual.
TEST_F(ErrorReportTest, OneReportAtATime) {
    StartWithPlaylist();
    RemovePlaylist();
    bool nested = false;
    reports.whileShown = [&] {
        if (nested) return;
        nested = true;
        Write("playlist.xml", "<liste/>");
        FireTick(form->Timer1);
    };
    testing::internal::CaptureStderr();
    FireTick(form->Timer1);
    const std::string err = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(nested);
    ASSERT_EQ(reports.shown.size(), 1u);
    EXPECT_EQ(reports.shown[0].second, kMissing);
    const auto outer = err.find("player_window_tests: EDOMParseError: " + std::string(kMissing));
    const auto inner = err.find("player_window_tests: EIntfCastError: Schnittstelle nicht unterstützt\n");
    EXPECT_NE(outer, std::string::npos) << err;
    EXPECT_NE(inner, std::string::npos) << err;
    EXPECT_LT(outer, inner);

    reports.whileShown = nullptr;
    FireTick(form->Timer1);
    ASSERT_EQ(reports.shown.size(), 2u);
    EXPECT_EQ(reports.shown[1].second, "Schnittstelle nicht unterstützt.");

    Write("playlist.xml", PlaylistXml("Wieder da", {{"a", "a.xml", "0"}}));
    FireTick(form->Timer1);
    EXPECT_EQ(reports.shown.size(), 2u);
    EXPECT_EQ(form->Label2->text(), "Wieder da");
    EXPECT_EQ(Memo2(), QStringList({"Nr.:1 a"}));
    EXPECT_TRUE(form->Timer1->isActive());
}

// The report of a failed tick is shown after the tick's handler has
// returned, so the ticks go on under the open report: the playlist restored
// meanwhile is listed again before the report is closed.
TEST_F(ErrorReportTest, TicksGoOnUnderAnOpenReport) {
    StartWithPlaylist();
    RemovePlaylist();
    bool listedWhileShown = false;
    reports.whileShown = [&] {
        reports.whileShown = nullptr;
        Write("playlist.xml", PlaylistXml("Wieder da", {{"a", "a.xml", "0"}, {"b", "b.xml", "0"}}));
        listedWhileShown = testsupport::WaitUntil([&] { return Memo2().size() == 2; }, 3000);
    };

    FireTick(form->Timer1);

    ASSERT_EQ(reports.shown.size(), 1u);
    EXPECT_EQ(reports.shown[0].second, kMissing);
    EXPECT_TRUE(listedWhileShown);
    EXPECT_EQ(form->Label2->text(), "Wieder da");
}

// Titled by the program's name; a dot is added only when the message's last
// character sorts after ".", a character, not a byte.
TEST_F(ErrorReportTest, TitleAndFinalDot) {
    struct Row {
        const char* name;
        std::optional<std::string> playlist;  // none: missing
        const char* text;
    };
    const Row rows[] = {
        {"letter: dot added", "<liste/>", "Schnittstelle nicht unterstützt."},
        {"line break: none added", std::nullopt, kMissing},
        {"closing bracket: none added", PlaylistXml("L", {}), "Listenindex überschreitet das Maximum (0)"},
        {"\"-\" just below \".\": none added", "<playlist>\n<a>x-", "Das End-Tag passt nicht zum Start-Tag\nLinie: 2\n<a>x-"},
        {"\".\" itself: none added", "<playlist>\n<a>x.", "Das End-Tag passt nicht zum Start-Tag\nLinie: 2\n<a>x."},
        {"\"/\" just above \".\": dot added", "<playlist>\n<a>x/",
         "Das End-Tag passt nicht zum Start-Tag\nLinie: 2\n<a>x/."},
        {"umlaut: dot added", "<playlist>\n<a>Grüß", "Das End-Tag passt nicht zum Start-Tag\nLinie: 2\n<a>Grüß."},
    };
    StartWithPlaylist();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RemovePlaylist();
        if (row.playlist) Write("playlist.xml", *row.playlist);
        const std::size_t before = reports.shown.size();
        FireTick(form->Timer1);
        ASSERT_EQ(reports.shown.size(), before + 1);
        EXPECT_EQ(reports.shown.back().first, kReportTitle);
        EXPECT_EQ(reports.shown.back().second, QString::fromUtf8(row.text));
    }
}

// A failing tick dispatched inside a wait is reported there, and the wait
// goes on to its end.
TEST_F(ErrorReportTest, FailureInsideWaitReportedThereWaitGoesOn) {
    StartWithPlaylist();
    RemovePlaylist();
    bool waiting = false;
    bool reportedWhileWaiting = false;
    reports.whileShown = [&] { reportedWhileWaiting = waiting; };
    testsupport::NextTickNow tick(form->Timer1);
    const auto start = std::chrono::steady_clock::now();
    waiting = true;
    Unit1::PumpWait(50);
    waiting = false;
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(reports.shown.size(), 1u);
    EXPECT_TRUE(reportedWhileWaiting);
    EXPECT_GE(waited, std::chrono::milliseconds(50));
}

// Without a recorder the window shows a real box: error icon, one Ok button,
// the program's name as title; the program goes on once Ok is pressed.
TEST_F(ErrorReportTest, RealMessageBox) {
    Write("playlist.xml", PlaylistXml("L", {{"a", "a.xml", "0"}}));
    Write("a.xml", testsupport::MovieXml(testsupport::NumberedFrames(1), 100, "A"));
    form = std::make_unique<Unit1::TForm1>(card);
    form->show();
    RemovePlaylist();
    testsupport::BoxWatchdog watchdog;
    FireTick(form->Timer1);
    ASSERT_TRUE(watchdog.seen);
    EXPECT_EQ(watchdog.seen->icon, QMessageBox::Critical);
    EXPECT_EQ(watchdog.seen->buttons, QMessageBox::Ok);
    EXPECT_EQ(watchdog.seen->title, kReportTitle);
    EXPECT_EQ(watchdog.seen->text, kMissing);
    EXPECT_EQ(watchdog.seen->parent, form.get());
    // Failure texts quote files, so the box never reads them as markup.
    EXPECT_EQ(watchdog.seen->format, Qt::PlainText);

    Write("playlist.xml", PlaylistXml("L", {{"a", "a.xml", "0"}, {"b", "b.xml", "0"}}));
    FireTick(form->Timer1);
    EXPECT_EQ(Memo2(), QStringList({"Nr.:1 a", "Nr.:2 b"}));
    EXPECT_EQ(Unit1::PlaylistIndex, 0);
}

// Every report shows the one box, its text changed: a box made anew for each
// filed its pictures in Qt's pixmap cache under new keys, without end while a
// playlist stays broken.
TEST_F(ErrorReportTest, EveryReportShowsTheSameBox) {
    Write("playlist.xml", PlaylistXml("L", {{"a", "a.xml", "0"}}));
    Write("a.xml", testsupport::MovieXml(testsupport::NumberedFrames(1), 100, "A"));
    form = std::make_unique<Unit1::TForm1>(card);
    form->show();
    RemovePlaylist();
    std::optional<testsupport::BoxWatchdog::Seen> first;
    {
        testsupport::BoxWatchdog watchdog;
        FireTick(form->Timer1);
        ASSERT_TRUE(watchdog.seen);
        first = watchdog.seen;
    }
    Write("playlist.xml", "<liste/>");
    testsupport::BoxWatchdog watchdog;
    FireTick(form->Timer1);
    ASSERT_TRUE(watchdog.seen);
    EXPECT_EQ(first->text, kMissing);
    EXPECT_EQ(watchdog.seen->text, "Schnittstelle nicht unterstützt.");
    ASSERT_TRUE(first->box) << "the first report's box is gone";
    EXPECT_EQ(watchdog.seen->box, first->box);
    EXPECT_EQ(watchdog.seen->iconKey, first->iconKey);
    EXPECT_EQ(watchdog.seen->buttonIconKey, first->buttonIconKey);
    EXPECT_EQ(watchdog.seen->icon, QMessageBox::Critical);
    EXPECT_EQ(watchdog.seen->format, Qt::PlainText);
}

}  // namespace
