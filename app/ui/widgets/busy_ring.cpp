/*
 * A timer moves the spinner's start angle by 12 degrees every 33 ms while it is shown, about one
 * turn a second, and each paint draws a 270-degree arc from that angle.
 */
#include "app/ui/widgets/busy_ring.h"

#include <QPainter>

BusyRing::BusyRing(int size, int stroke, QColor color, QWidget *parent)
    : QWidget(parent), m_stroke(stroke), m_color(std::move(color))
{
    setFixedSize(size, size);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
    m_frames.setInterval(33);
}

void BusyRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_frames.start();
}

void BusyRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

void BusyRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    const qreal inset = m_stroke / 2.0;
    // Qt angles are sixteenths of a degree and the start is negated, so the arc turns clockwise.
    // The half-stroke inset keeps the pen inside the widget.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}
