// The main window's controls take every change at once, while painting them
// follows at the screen's rate, and the last change is always painted.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "PlayerFixture.h"
#include "QtPrinters.h"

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

using PaintPacerTest = testsupport::PlayerTest;

TEST_F(PaintPacerTest, ChangesAtOncePaintsAtTheScreenRate) {
    Write("playlist.xml", testsupport::PlaylistXml("P", {}));
    Start();
    form->Timer1->stop();
    form->show();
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
    QTest::qWait(100);
    EXPECT_EQ(column.lastPaintedText, QString::number(changes - 1));
}

}  // namespace
