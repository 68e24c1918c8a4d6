/*
 * Draws each Symbol shape with QPainter inside a square of side s, every coordinate and pen width
 * given as a fraction of s so one drawing scales to any size. Symbol::draw turns on antialiasing
 * and dispatches on the shape to one helper in the anonymous namespace. The widget calls it from
 * paintEvent with its stored shape and colour; the static pixmap calls it on a transparent
 * double-density image. Each helper sets its own pen and brush, so it needs no painter state from
 * the caller.
 */
#include "app/ui/widgets/symbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace {

// The circle is inset by 0.06 s, so the half of the 0.09 s pen that falls outside the path stays
// inside the square. The tick's three points make a short down stroke, then a longer up stroke.
void drawTickCircle(QPainter &p, qreal s, const QColor &color)
{
    p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    QPainterPath tick;
    tick.moveTo(s * 0.29, s * 0.52);
    tick.lineTo(s * 0.44, s * 0.66);
    tick.lineTo(s * 0.71, s * 0.37);
    p.drawPath(tick);
}

void drawMicrophone(QPainter &p, qreal s, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.36, s * 0.06, s * 0.28, s * 0.52), s * 0.14, s * 0.14);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap));
    // drawArc angles are in sixteenths of a degree. A start of 180*16 is the 9 o'clock point, and
    // a positive 180*16 span runs counter-clockwise through 6 o'clock, so only the lower half is
    // stroked as the holder. The brush was cleared first so the arc is not filled.
    p.drawArc(QRectF(s * 0.22, s * 0.2, s * 0.56, s * 0.56), 180 * 16, 180 * 16);
    p.drawLine(QPointF(s * 0.5, s * 0.76), QPointF(s * 0.5, s * 0.92));
    p.drawLine(QPointF(s * 0.34, s * 0.92), QPointF(s * 0.66, s * 0.92));
}

void drawAccessibility(QPainter &p, qreal s, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(s * 0.5, s * 0.16), s * 0.1, s * 0.1);
    p.setPen(QPen(color, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(s * 0.18, s * 0.36), QPointF(s * 0.82, s * 0.36));
    p.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.6));
    p.drawLine(QPointF(s * 0.5, s * 0.6), QPointF(s * 0.32, s * 0.9));
    p.drawLine(QPointF(s * 0.5, s * 0.6), QPointF(s * 0.68, s * 0.9));
}

void drawCelebration(QPainter &p, qreal s, const QColor &color)
{
    // A cone with bursts of confetti lines above it.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath cone;
    cone.moveTo(s * 0.08, s * 0.92);
    cone.lineTo(s * 0.3, s * 0.36);
    cone.lineTo(s * 0.64, s * 0.7);
    cone.closeSubpath();
    p.drawPath(cone);
    p.setPen(QPen(color, s * 0.05, Qt::SolidLine, Qt::RoundCap));
    // Five rays at -80, -58, -36, -14 and 8 degrees. Because y grows downward, negative angles
    // point up and to the right of the centre, away from the cone. Each ray runs from radius 0.16
    // s to 0.42 s.
    for (int i = 0; i < 5; ++i) {
        const qreal angle = qDegreesToRadians(-80.0 + i * 22.0);
        const QPointF from(s * 0.5 + std::cos(angle) * s * 0.16, s * 0.5 + std::sin(angle) * s * 0.16);
        const QPointF to(s * 0.5 + std::cos(angle) * s * 0.42, s * 0.5 + std::sin(angle) * s * 0.42);
        p.drawLine(from, to);
    }
}

void drawChevron(QPainter &p, qreal s, const QColor &color)
{
    p.setPen(QPen(color, s * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath chevron;
    chevron.moveTo(s * 0.38, s * 0.22);
    chevron.lineTo(s * 0.66, s * 0.5);
    chevron.lineTo(s * 0.38, s * 0.78);
    p.drawPath(chevron);
}

void drawLogo(QPainter &p, qreal s)
{
    // Our logo: a cyan rounded square with a purple sound wave.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF61D7E2));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.24, s * 0.24);
    p.setPen(QPen(QColor::fromRgba(0xFFAB47BC), s * 0.11, Qt::SolidLine, Qt::RoundCap));
    // Bars sit 0.14 s apart, from x = 0.22 s to 0.78 s, each centred on the middle line; a height
    // of 0.62 spans y = 0.19 s to 0.81 s. The logo takes no colour argument, so it looks the same
    // wherever it is drawn.
    const qreal heights[] = {0.2, 0.46, 0.62, 0.34, 0.2};
    for (int i = 0; i < 5; ++i) {
        const qreal x = s * (0.22 + i * 0.14);
        p.drawLine(QPointF(x, s * (0.5 - heights[i] / 2)), QPointF(x, s * (0.5 + heights[i] / 2)));
    }
}

void drawMicrophoneOff(QPainter &p, qreal s, const QColor &color)
{
    // Draws the whole microphone first, then strikes a diagonal across it from near the top-left
    // corner to near the bottom-right.
    drawMicrophone(p, s, color);
    p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.14, s * 0.1), QPointF(s * 0.86, s * 0.9));
}

void drawErrorSign(QPainter &p, qreal s, const QColor &color)
{
    p.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    p.drawLine(QPointF(s * 0.5, s * 0.26), QPointF(s * 0.5, s * 0.56));
    // With a round-cap pen 0.09 s wide, this single point renders as a round dot under the bar.
    p.drawPoint(QPointF(s * 0.5, s * 0.72));
}

void drawPersonSpeaking(QPainter &p, qreal s, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(s * 0.36, s * 0.32), s * 0.16, s * 0.16);
    // A chord from 0 spanning 180*16 fills the upper half of this circle, closed by a straight
    // line at its centre height of 0.86 s.
    p.drawChord(QRectF(s * 0.06, s * 0.56, s * 0.6, s * 0.6), 0, 180 * 16);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, s * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(s * 0.5, s * 0.18, s * 0.28, s * 0.28), -60 * 16, 120 * 16);
    p.drawArc(QRectF(s * 0.46, s * 0.06, s * 0.48, s * 0.52), -60 * 16, 120 * 16);
}

void drawKeyboard(QPainter &p, qreal s, const QColor &color)
{
    p.setPen(QPen(color, s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.22, s * 0.88, s * 0.56), s * 0.08, s * 0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal key = s * 0.09;
    // Two rows of five keys, 0.15 s apart across and 0.14 s down. The fifth key in a row spans
    // 0.76 s to 0.85 s, inside the frame's 0.94 s edge.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column)
            p.drawRect(QRectF(s * (0.16 + column * 0.15), s * (0.32 + row * 0.14), key, key));
    }
    p.drawRect(QRectF(s * 0.3, s * 0.6, s * 0.4, key));
}

void drawLanguage(QPainter &p, qreal s, const QColor &color)
{
    // A globe: its outline, the equator, two parallels and one meridian ellipse.
    p.setPen(QPen(color, s * 0.06));
    const QRectF globe(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
    p.drawEllipse(globe);
    p.drawEllipse(QRectF(s * 0.32, s * 0.08, s * 0.36, s * 0.84));
    p.drawLine(QPointF(s * 0.5, s * 0.08), QPointF(s * 0.5, s * 0.92));
    p.drawLine(QPointF(s * 0.08, s * 0.5), QPointF(s * 0.92, s * 0.5));
    p.drawLine(QPointF(s * 0.17, s * 0.3), QPointF(s * 0.83, s * 0.3));
    p.drawLine(QPointF(s * 0.17, s * 0.7), QPointF(s * 0.83, s * 0.7));
}

void drawRefresh(QPainter &p, qreal s, const QColor &color)
{
    p.setPen(QPen(color, s * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The arc runs from 60 degrees to 340, leaving a gap on the right where the filled triangular
    // head is drawn.
    p.drawArc(QRectF(s * 0.18, s * 0.18, s * 0.64, s * 0.64), 60 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath head;
    head.moveTo(s * 0.6, s * 0.06);
    head.lineTo(s * 0.86, s * 0.2);
    head.lineTo(s * 0.6, s * 0.36);
    head.closeSubpath();
    p.drawPath(head);
}

}

Symbol::Symbol(Shape shape, int size, QColor color, QWidget *parent)
    : QWidget(parent), m_shape(shape), m_color(std::move(color))
{
    setFixedSize(size, size);
    // Mouse events pass through to whatever lies underneath, so a symbol never takes a click meant
    // for its button or row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPixmap Symbol::pixmap(Shape shape, int size, QColor color)
{
    // Twice the pixels per side with a device pixel ratio of 2 keeps the image at size logical
    // pixels but sharp on dense screens; size 24 gives a 48×48 buffer. It is filled transparent
    // first because a new pixmap's contents are undefined.
    QPixmap picture(size * 2, size * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    draw(painter, shape, size, color);
    return picture;
}

void Symbol::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Draws in the top-left square of side min(width, height); a 40×30 widget gets s = 30.
    draw(p, m_shape, qMin(width(), height()), m_color);
}

void Symbol::draw(QPainter &p, Shape shape, qreal s, const QColor &color)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (shape) {
    case Shape::tickCircle:
        drawTickCircle(p, s, color);
        break;
    case Shape::microphone:
        drawMicrophone(p, s, color);
        break;
    case Shape::accessibility:
        drawAccessibility(p, s, color);
        break;
    case Shape::celebration:
        drawCelebration(p, s, color);
        break;
    case Shape::chevronRight:
        drawChevron(p, s, color);
        break;
    case Shape::logo:
        drawLogo(p, s);
        break;
    case Shape::microphoneOff:
        drawMicrophoneOff(p, s, color);
        break;
    case Shape::errorSign:
        drawErrorSign(p, s, color);
        break;
    case Shape::personSpeaking:
        drawPersonSpeaking(p, s, color);
        break;
    case Shape::keyboard:
        drawKeyboard(p, s, color);
        break;
    case Shape::language:
        drawLanguage(p, s, color);
        break;
    case Shape::refresh:
        drawRefresh(p, s, color);
        break;
    }
}
