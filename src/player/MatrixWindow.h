#pragma once
// The "Matrix" window: what the card receives, as a person would look at the
// LEDs. It only reads a card::CardOutputs, which the card calls keep up to
// date, and repaints at most once per screen refresh, never once per call.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "card/CardOutputs.h"

class QPainter;

namespace player {

class MatrixWindow : public QWidget {
    Q_OBJECT

public:
    // `outputs` must outlive the window. Closing the window only hides it.
    explicit MatrixWindow(const card::CardOutputs& outputs, QWidget* parent = nullptr);

    // Where the LED at row 0..4, column 0..17 is drawn at the window's present size.
    QRectF LedRect(int row, int column) const;
    // Shows the window when it is hidden, hides it when it is shown.
    void Toggle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The side of one LED's cell, and the top left of the drawing, centred in the window.
    double Cell() const;
    QPointF Origin() const;
    QRectF Units(double left, double top, double width, double height) const;
    // The parts repainted on their own: the LEDs, the outputs' row, the status line.
    QRect MatrixArea() const;
    QRect OutputsArea() const;
    QRect StatusArea() const;
    void PaintOutputs(QPainter& painter) const;
    void PaintStatus(QPainter& painter) const;
    void RepaintWhenChanged();

    // What the window shows, to repaint only the parts that changed.
    struct Shown {
        std::array<bool, card::kMatrixRows * card::kMatrixColumns> lit{};
        std::array<bool, card::kDigitalOutputs> lamps{};
        std::array<int, 2> levels{};
        std::string library;
        std::optional<card::OpenDeviceCall> open;
    };
    Shown Now() const;
    // One LED, lit or dark, drawn once per size of the window.
    const QPixmap& Led(bool lit);

    const card::CardOutputs& outputs_;
    QTimer refresh_;
    std::uint64_t changesSeen_ = 0;
    std::optional<Shown> shown_;
    std::array<QPixmap, 2> leds_;
};

// The status line's account of the latest OpenDevice: whether a card is open,
// and when none is, that the calls shown reach no card.
QString OpenText(const std::optional<card::OpenDeviceCall>& open);

// Places `matrix` beside `mainWindow` (right of it, else below it, where the
// screen has room), and makes F2 in either window show or hide `matrix`.
void AttachToMainWindow(QWidget& mainWindow, MatrixWindow& matrix);

}  // namespace player
