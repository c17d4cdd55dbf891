/*
 * Draws the card's LEDs, digital and analog outputs and connection state in a window of its own,
 * reading them from a CardOutputs it never writes to. While the window is shown, a timer compares
 * a fresh snapshot with the one from the last change and marks the parts that differ. The paint
 * event then reads the outputs anew, so the snapshot only decides what to repaint. Positions are
 * given in LED cells and turned into pixels in one place, which lets the drawing scale with the
 * window.
 */
#include "MatrixWindow.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

#include "PaintPacer.h"
#include "PumpWait.h"

namespace player {
namespace {

// The drawing, in LED cells: a margin of one cell around 5 x 18 LEDs, the
// outputs' row and a status line below.
constexpr double kCanvasWidth = card::kMatrixColumns + 2;
// With 5 rows the canvas is 20 by 10 cells: LEDs from 1 to 6, the outputs' row from 6.5 to 7.5,
// the status line from 7.8.
constexpr double kCanvasHeight = card::kMatrixRows + 5;
constexpr double kOutputsTop = card::kMatrixRows + 1.5;
constexpr double kStatusTop = kOutputsTop + 1.3;

const QColor kBackground(16, 16, 18);
const QColor kLedLit(255, 64, 40);
const QColor kLedDark(58, 24, 20);
const QColor kLampLit(255, 208, 48);
const QColor kLampDark(58, 50, 24);
const QColor kLevelTrack(44, 44, 48);
const QColor kText(200, 200, 200);

}  // namespace

// An answer of -1 counts as no card open and 0 to 3 as open; any other answer is shown as it is,
// with no verdict.
QString OpenText(const std::optional<card::OpenDeviceCall>& open) {
    // The window shows every call the player makes; the card library sends
    // them on only while a card is open.
    const QString notSent = QStringLiteral(": no card open, the calls shown are not sent");
    if (!open) return QStringLiteral("no OpenDevice yet") + notSent;
    const QString call = QStringLiteral("OpenDevice(%1): %2").arg(open->address).arg(open->answer);
    if (open->answer == -1) return call + notSent;
    if (open->answer >= 0 && open->answer <= 3) return call + QStringLiteral(", card open");
    return call;
}

MatrixWindow::MatrixWindow(const card::CardOutputs& outputs, QWidget* parent)
    : QWidget(parent, Qt::Window), outputs_(outputs) {
    setObjectName("Matrix");
    setWindowTitle("Matrix");
    // Never the window whose closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Qt then skips erasing the background, so paintEvent has to fill the area itself before it
    // draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 100);
    // Fits the 20 by 10 canvas exactly, at 28 pixels per cell.
    resize(560, 280);
    refresh_.setTimerType(Qt::PreciseTimer);
    // Without the mark, each tick would count as a message while the application is ending and cut
    // playback's waits short.
    Unit1::MarkHousekeeping(refresh_);
    // Paints where playback's waits have time for them, as the main window does.
    new PaintPacer(*this);
    connect(&refresh_, &QTimer::timeout, this, &MatrixWindow::RepaintWhenChanged);
}

void MatrixWindow::Toggle() {
    if (isVisible()) {
        close();
        return;
    }
    show();
    raise();
    activateWindow();
}

void MatrixWindow::showEvent(QShowEvent*) {
    // The timer stands still while the window is hidden, so the old snapshot may be stale;
    // dropping it makes the first tick repaint everything.
    shown_.reset();
    refresh_.start(ScreenFrameMs(*this));
}

void MatrixWindow::hideEvent(QHideEvent*) { refresh_.stop(); }

// LEDs are stored row by row: row 2, column 3 is element 2 * 18 + 3 = 39. Outputs count from 1,
// their array elements from 0.
MatrixWindow::Shown MatrixWindow::Now() const {
    Shown now;
    for (int r = 0; r < card::kMatrixRows; ++r)
        for (int c = 0; c < card::kMatrixColumns; ++c)
            now.lit[static_cast<std::size_t>(r * card::kMatrixColumns + c)] = outputs_.Lit(r, c);
    for (int o = 1; o <= card::kDigitalOutputs; ++o)
        now.lamps[static_cast<std::size_t>(o - 1)] = outputs_.DigitalOutput(o);
    now.levels = {outputs_.AnalogLevel(1), outputs_.AnalogLevel(2)};
    now.library = outputs_.Library();
    now.open = outputs_.LatestOpen();
    return now;
}

// Playback changes the LEDs and the outputs' row many times per refresh;
// repainting only those parts keeps what reaches the screen small.
void MatrixWindow::RepaintWhenChanged() {
    // The change counter spares an idle tick the whole snapshot; an empty shown_ gets past it even
    // when nothing has changed.
    if (outputs_.Changes() == changesSeen_ && shown_) return;
    changesSeen_ = outputs_.Changes();
    const Shown now = Now();
    if (!shown_) {
        update();
    } else {
        if (now.lit != shown_->lit) update(MatrixArea());
        if (now.lamps != shown_->lamps || now.levels != shown_->levels) update(OutputsArea());
        if (now.library != shown_->library || now.open != shown_->open) update(StatusArea());
    }
    shown_ = now;
}

// The cached picture is redrawn only when the LED's pixel size changes. All LEDs share one size,
// so that of the first serves for each.
const QPixmap& MatrixWindow::Led(bool lit) {
    QPixmap& led = leds_[lit ? 1 : 0];
    const QSize size = LedRect(0, 0).size().toSize();
    if (led.size() == size) return led;
    led = QPixmap(size);
    led.fill(kBackground);
    QPainter painter(&led);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit ? kLedLit : kLedDark);
    painter.drawEllipse(QRectF(QPointF(0, 0), QSizeF(size)));
    return led;
}

// The tighter direction decides, so the whole canvas fits: 800 by 280 pixels gives min(40, 28) =
// 28, and Origin puts the spare 240 pixels half on each side.
double MatrixWindow::Cell() const { return std::min(width() / kCanvasWidth, height() / kCanvasHeight); }

QPointF MatrixWindow::Origin() const {
    const double cell = Cell();
    return {(width() - kCanvasWidth * cell) / 2, (height() - kCanvasHeight * cell) / 2};
}

QRectF MatrixWindow::Units(double left, double top, double width, double height) const {
    const double cell = Cell();
    return QRectF(Origin() + QPointF(left * cell, top * cell), QSizeF(width * cell, height * cell));
}

QRectF MatrixWindow::LedRect(int row, int column) const { return Units(1.1 + column, 1.1 + row, 0.8, 0.8); }

// Playback repaints the LEDs and the outputs' row only; the text is laid out
// only when its line is to be painted.
void MatrixWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // This rectangle can span parts that were not marked, but Qt clips painting to the event's
    // region, so they keep their pixels.
    painter.fillRect(event->rect(), kBackground);
    if (event->region().intersects(MatrixArea()))
        for (int r = 0; r < card::kMatrixRows; ++r)
            for (int c = 0; c < card::kMatrixColumns; ++c)
                painter.drawPixmap(LedRect(r, c).topLeft().toPoint(), Led(outputs_.Lit(r, c)));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QFont font = painter.font();
    // A pixel size must be above zero; at 28 pixels per cell this gives 10.
    font.setPixelSize(std::max(1, static_cast<int>(Cell() * 0.38)));
    painter.setFont(font);
    if (event->region().intersects(OutputsArea())) PaintOutputs(painter);
    if (event->region().intersects(StatusArea())) PaintStatus(painter);
}

// Rounding outwards keeps pixels that are only partly covered inside the area; the same holds for
// the two below.
QRect MatrixWindow::MatrixArea() const { return Units(1, 1, card::kMatrixColumns, card::kMatrixRows).toAlignedRect(); }
QRect MatrixWindow::OutputsArea() const { return Units(1, kOutputsTop, kCanvasWidth - 2, 1).toAlignedRect(); }
QRect MatrixWindow::StatusArea() const { return Units(1, kStatusTop, kCanvasWidth - 2, 1).toAlignedRect(); }

// Eight lamps for the digital outputs, then a bar per analog output.
void MatrixWindow::PaintOutputs(QPainter& painter) const {
    for (int o = 1; o <= card::kDigitalOutputs; ++o) {
        painter.setBrush(outputs_.DigitalOutput(o) ? kLampLit : kLampDark);
        painter.drawEllipse(Units(0.25 + o, kOutputsTop + 0.05, 0.5, 0.5));
    }
    for (int channel = 1; channel <= 2; ++channel) {
        // The two bars share the row, half a cell apart: 6.5 and 7.0.
        const double top = kOutputsTop + (channel - 1) * 0.5;
        painter.setPen(kText);
        painter.drawText(Units(10, top, 1.2, 0.45), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("A%1").arg(channel));
        // The label needed a pen; left set, it would outline the bars and the next text's
        // neighbours.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kLevelTrack);
        const QRectF track = Units(11.2, top + 0.1, 7.8, 0.25);
        painter.drawRect(track);
        // Keeps the bar inside its track whatever the level; 255 fills it and 51 fills a fifth.
        const int level = std::clamp(outputs_.AnalogLevel(channel), 0, 255);
        painter.setBrush(kLampLit);
        painter.drawRect(QRectF(track.topLeft(), QSizeF(track.width() * level / 255, track.height())));
    }
}

// One line: which library answers (shortened in its middle when the line is
// too long), then the latest OpenDevice.
void MatrixWindow::PaintStatus(QPainter& painter) const {
    painter.setPen(kText);
    const QRectF line = Units(1, kStatusTop, kCanvasWidth - 2, 0.6);
    const QString open = QStringLiteral("  \u00b7  ") + OpenText(outputs_.LatestOpen());
    // Only the library's name gives way. The room turns negative when the OpenDevice text alone is
    // wider than the line, hence the lower bound of 0 below.
    const int room = static_cast<int>(line.width()) - painter.fontMetrics().horizontalAdvance(open);
    const QString library = painter.fontMetrics().elidedText(QString::fromStdString(outputs_.Library()),
                                                             Qt::ElideMiddle, std::max(room, 0));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, library + open);
}

// Without a known screen the room is empty and contains neither place, so the window stays where
// it is, as it does when neither place fits.
void AttachToMainWindow(QWidget& mainWindow, MatrixWindow& matrix) {
    constexpr int kGap = 8;
    const QRect main = mainWindow.frameGeometry();
    const QScreen* screen = mainWindow.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // QRect's right() is the last column inside: a frame at 100, 400 wide, ends at 499, and the
    // window goes to 508.
    const QRect right(QPoint(main.right() + 1 + kGap, main.top()), matrix.size());
    const QRect below(QPoint(main.left(), main.bottom() + 1 + kGap), matrix.size());
    if (room.contains(right)) matrix.move(right.topLeft());
    else if (room.contains(below)) matrix.move(below.topLeft());
    // A shortcut works by default only while its parent's window is active, so each window gets
    // its own, which it also owns.
    for (QWidget* window : {&mainWindow, static_cast<QWidget*>(&matrix)}) {
        auto* key = new QShortcut(QKeySequence(Qt::Key_F2), window);
        QObject::connect(key, &QShortcut::activated, &matrix, &MatrixWindow::Toggle);
    }
}

}  // namespace player
