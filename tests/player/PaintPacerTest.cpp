// The main window's controls take every change at once, while painting them
// follows at the screen's rate, and the last change is always painted. In
// playback's waits a paint waits for one with time for it, though not for long.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "EventCount.h"
#include "PlayerFixture.h"
#include "QtPrinters.h"
#include "TimerTicks.h"
#include "player/PumpWait.h"

namespace {

class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget& widget) : widget_(widget) { widget.installEventFilter(this); }
    int paints = 0;
    QString lastPaintedText;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (auto* edit = qobject_cast<QLineEdit*>(&widget_)) lastPaintedText = edit->text();
        }
        return false;
    }

private:
    QWidget& widget_;
};

class PaintPacerTest : public testsupport::PlayerTest {
protected:
    // The window on screen, with an empty playlist and no ticks.
    void ShowIdleWindow() {
        Write("playlist.xml", testsupport::PlaylistXml("P", {}));
        Start();
        form->Timer1->stop();
        form->show();
    }
};

TEST_F(PaintPacerTest, ChangesAtOncePaintsAtTheScreenRate) {
    ShowIdleWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(50);
    PaintLog column(*form->Edit10), strobe(*form->CheckBox3);
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    while (clock.elapsed() < 200) {
        const QString text = QString::number(changes);
        form->Edit10->setText(text);
        form->CheckBox3->setChecked(changes % 2 == 0);
        ASSERT_EQ(form->Edit10->text(), text);
        ++changes;
        QCoreApplication::processEvents();
    }
    const qint64 ms = clock.elapsed();
    EXPECT_GT(changes, 200);
    EXPECT_LE(column.paints, ms / 10 + 2) << changes << " changes in " << ms << " ms";
    EXPECT_LE(strobe.paints, ms / 10 + 2);
    EXPECT_GE(column.paints, 2);
    // The change held back last is painted a refresh later.
    const QString last = QString::number(changes - 1);
    testsupport::WaitUntil([&] { return column.lastPaintedText == last; }, 5000);
    EXPECT_EQ(column.lastPaintedText, last);
}

// The column waits of one millisecond take no paint; the frame's wait after
// them does, with the latest text. Where no wait has room, the window is
// still painted every tenth of a second.
TEST_F(PaintPacerTest, InPlaybackPaintsOnlyInAWaitWithRoomOrWhenHeldLong) {
    ShowIdleWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    PaintLog column(*form->Edit10);
    int changes = 0;
    // A new text in the column field before each 1 ms wait, for `ms`.
    const auto columnWaits = [&](qint64 ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            form->Edit10->setText(QString::number(++changes));
            Unit1::PumpWait(1);
        }
    };
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const int paintsBefore = column.paints;
        columnWaits(40);
        EXPECT_EQ(column.paints, paintsBefore);
        Unit1::PumpWait(20);
        EXPECT_EQ(column.paints, paintsBefore + 1);
        EXPECT_EQ(column.lastPaintedText, QString::number(changes));
    }
    const int paintsBefore = column.paints;
    // The update requests the window gets, the held ones included.
    testsupport::EventCount requests(*form, QEvent::UpdateRequest);
    columnWaits(400);
    EXPECT_GE(column.paints - paintsBefore, 2);
    EXPECT_LE(column.paints - paintsBefore, 5);
    // A held paint is not looked at again every millisecond: a few requests
    // per paint, not one per wait.
    EXPECT_LE(requests.count, 4 * (column.paints - paintsBefore) + 4);
}

}  // namespace
