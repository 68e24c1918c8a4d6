/*
 * Paints a circle, filled with one colour at 20% alpha and outlined in that colour 2 pixels wide,
 * behind a 60-pixel tick symbol of the same colour placed at 30, 30.
 */
#include "app/ui/widgets/success_indicator.h"

#include "app/ui/widgets/symbol.h"

#include <QPainter>

namespace {
const QColor green = QColor::fromRgba(0xFF4CAF50);
}

SuccessIndicator::SuccessIndicator(QWidget *parent) : QWidget(parent)
{
    setFixedSize(diameter, diameter);
    auto *tick = new Symbol(Symbol::Shape::tickCircle, 60, green, this);
    tick->move(30, 30);
}

void SuccessIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = green;
    fill.setAlphaF(0.2f);
    p.setBrush(fill);
    p.setPen(QPen(green, 2));
    // The 1-pixel inset keeps the 2-pixel pen inside the widget.
    p.drawEllipse(QRectF(1, 1, diameter - 2, diameter - 2));
}
