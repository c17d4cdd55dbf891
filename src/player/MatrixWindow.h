#pragma once
// The "Matrix" window: what the card receives, as a person would look at the
// LEDs. It only reads a card::CardOutputs, which the card calls keep up to
// date, and repaints at most once per screen refresh, never once per call.

#include <QTimer>
#include <QWidget>

#include <cstdint>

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
    void PaintOutputs(QPainter& painter) const;
    void PaintStatus(QPainter& painter) const;
    void RepaintWhenChanged();

    const card::CardOutputs& outputs_;
    QTimer refresh_;
    std::uint64_t painted_ = ~std::uint64_t{0};
};

// F2 in `mainWindow` (and in the matrix window itself) shows or hides `matrix`.
void AttachMatrixKey(QWidget& mainWindow, MatrixWindow& matrix);

}  // namespace player
