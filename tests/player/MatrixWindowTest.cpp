// The "Matrix" window: what it paints from the card outputs, how it scales,
// how often it paints, and that closing it ends nothing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include "EventCount.h"
#include "PlayerFixture.h"
#include "QtPrinters.h"
#include "TimerTicks.h"
#include "card/CardOperations.h"
#include "card/WatchedCard.h"
#include "player/MatrixWindow.h"

namespace {

// Sends the columns of five rows as playback does.
void SendRows(card::CardLibrary& card, const std::vector<std::string>& rows) {
    for (std::size_t c = 0; c < rows[0].size(); ++c) {
        std::string column;
        for (const auto& row : rows) column += row[c];
        card::WriteColumn(card, column);
        card::StrobeHigh(card);
        card::StrobeLow(card);
        card::WriteColumn(card, "00000000");
    }
}

class MatrixWindowTest : public ::testing::Test {
protected:
    testsupport::RecordingCard library;
    card::CardOutputs outputs;
    card::WatchedCard card{library, outputs, [] { return std::string("/opt/card/libk8055d.so"); }};
    player::MatrixWindow window{outputs};

    void Show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Whether the LED's centre is painted lit, in a fresh grab of the window.
    std::vector<std::string> LitInGrab() {
        const QImage image = window.grab().toImage();
        std::vector<std::string> rows;
        for (int r = 0; r < card::kMatrixRows; ++r) {
            std::string row;
            for (int c = 0; c < card::kMatrixColumns; ++c) {
                const QColor centre = image.pixelColor(window.LedRect(r, c).center().toPoint());
                row += centre.red() > 200 ? '1' : centre.red() < 100 ? '0' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
};

// The LEDs painted lit are the frame's "1"s in rows 0 to 4, at every shape of window.
TEST_F(MatrixWindowTest, PaintsTheFrameAtAnySizeKeepingItsAspect) {
    const std::vector<std::string> frame = {"100000000000000001", "010000000000000010", "001111111111111100",
                                            "000000001100000000", "111111111111111111"};
    SendRows(card, frame);
    Show();
    for (const QSize size : {QSize(760, 380), QSize(300, 600), QSize(1200, 200)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        EXPECT_EQ(LitInGrab(), frame);
        const QRectF first = window.LedRect(0, 0), last = window.LedRect(4, 17);
        EXPECT_TRUE(QRectF(window.rect()).contains(first.united(last)));
        EXPECT_DOUBLE_EQ(first.width(), first.height());
        // One cell between neighbours, across as down.
        EXPECT_DOUBLE_EQ(window.LedRect(0, 1).left() - first.left(), window.LedRect(1, 0).top() - first.top());
    }
}

// Calls arrive far faster than the screen refreshes: the window paints at the
// screen's rate, and after the calls stop it shows where they ended.
TEST_F(MatrixWindowTest, PaintsAtTheScreenRateNotPerCall) {
    Show();
    testsupport::EventCount counter(window, QEvent::Paint);
    QElapsedTimer clock;
    clock.start();
    int calls = 0;
    while (clock.elapsed() < 200) {
        card.WriteAllDigital(calls % 32);
        card.OutputAnalogChannel(1, (calls / 2) % 2 ? 0 : 255);
        calls += 2;
        QCoreApplication::processEvents();
    }
    const qint64 ms = clock.elapsed();
    EXPECT_GT(calls, 1000);
    EXPECT_LE(counter.count, ms / 10 + 2) << calls << " calls in " << ms << " ms";
    card::StrobeLow(card);
    SendRows(card, std::vector<std::string>(5, std::string(18, '1')));
    const std::vector<std::string> allLit(5, std::string(18, '1'));
    testsupport::WaitUntil([&] { return LitInGrab() == allLit; }, 5000);
    EXPECT_EQ(LitInGrab(), allLit);
}

// The status line says whether the card gets what the window shows.
TEST(MatrixStatus, SaysWhenNoCardIsOpen) {
    const struct {
        const char* name;
        std::optional<card::OpenDeviceCall> open;
        QString expected;
    } rows[] = {
        {"before any open", std::nullopt, "no OpenDevice yet: no card open, the calls shown are not sent"},
        {"no card there", card::OpenDeviceCall{2, -1}, "OpenDevice(2): -1: no card open, the calls shown are not sent"},
        {"open", card::OpenDeviceCall{1, 1}, "OpenDevice(1): 1, card open"},
        {"another library's answer", card::OpenDeviceCall{0, 7}, "OpenDevice(0): 7"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(player::OpenText(row.open), row.expected);
    }
}

// F2 in the main window shows the matrix window and hides it again; closing
// it leaves the main window and its run alone.
class MatrixKeyTest : public testsupport::PlayerTest {};

TEST_F(MatrixKeyTest, F2TogglesAndClosingEndsNothing) {
    Write("playlist.xml", testsupport::PlaylistXml("P", {}));
    Start();
    card::CardOutputs outputs;
    player::MatrixWindow matrix(outputs);
    player::AttachToMainWindow(*form, matrix);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F2);
    EXPECT_TRUE(matrix.isVisible());
    EXPECT_EQ(matrix.windowTitle(), "Matrix");
    EXPECT_FALSE(matrix.testAttribute(Qt::WA_QuitOnClose));
    matrix.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&matrix));
    QTest::keyClick(&matrix, Qt::Key_F2);
    EXPECT_FALSE(matrix.isVisible());
    matrix.show();
    EXPECT_TRUE(matrix.close());
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
