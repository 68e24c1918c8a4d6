/*
 * Draws the modes page's line icons with QPainter in a given colour. Each public function passes a
 * drawing lambda to drawn. drawn paints it on a transparent pixmap and wraps the result in an icon
 * that also has a faded disabled look. The lambdas draw on a 24-unit grid with the round-capped
 * 2-unit pen that drawn sets, unless they set a pen of their own.
 */
#include "app/settings/modes/mode_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace mode_icons {

namespace {

// Draws on a 24 x 24 grid, at twice the size for sharp edges on dense screens.
QIcon drawn(QColor color, const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    // 48 pixels at a ratio of 2 make 24 logical units, the grid the lambdas draw on.
    pixmap.setDevicePixelRatio(2);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(painter);
    painter.end();
    QIcon icon(pixmap);
    // The disabled state is a copy of the same drawing at 35% opacity, so a disabled button shows
    // a paler version of its own icon.
    QPixmap faded(pixmap.size());
    faded.setDevicePixelRatio(2);
    faded.fill(Qt::transparent);
    QPainter fade(&faded);
    fade.setOpacity(0.35);
    fade.drawPixmap(0, 0, pixmap);
    fade.end();
    icon.addPixmap(faded, QIcon::Disabled);
    return icon;
}

}

QIcon pencil(QColor color)
{
    // A closed outline runs from the tip at the lower left up to the top right, with a line across
    // it near the top.
    return drawn(color, [](QPainter &painter) {
        QPainterPath body;
        body.moveTo(4, 20);
        body.lineTo(5, 15);
        body.lineTo(16, 4);
        body.lineTo(20, 8);
        body.lineTo(9, 19);
        body.closeSubpath();
        painter.drawPath(body);
        painter.drawLine(QPointF(13, 7), QPointF(17, 11));
    });
}

QIcon bin(QColor color)
{
    return drawn(color, [](QPainter &painter) {
        // The lid line comes first, then the three strokes of the handle above it.
        painter.drawLine(QPointF(4, 6), QPointF(20, 6));
        painter.drawLine(QPointF(9, 6), QPointF(10, 3));
        painter.drawLine(QPointF(10, 3), QPointF(14, 3));
        painter.drawLine(QPointF(14, 3), QPointF(15, 6));
        // The can is left open at the top, so the lid line closes it.
        QPainterPath can;
        can.moveTo(6, 6);
        can.lineTo(7, 21);
        can.lineTo(17, 21);
        can.lineTo(18, 6);
        painter.drawPath(can);
        painter.drawLine(QPointF(10, 10), QPointF(10, 17));
        painter.drawLine(QPointF(14, 10), QPointF(14, 17));
    });
}

QIcon check(QColor color)
{
    return drawn(color, [color](QPainter &painter) {
        // A 3-unit pen, thicker than the default 2, draws the tick.
        painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QList<QPointF>{{5, 12}, {10, 17}, {19, 7}});
    });
}

QIcon download(QColor color)
{
    return drawn(color, [](QPainter &painter) {
        painter.drawLine(QPointF(12, 3), QPointF(12, 15));
        painter.drawPolyline(QList<QPointF>{{7, 10}, {12, 15}, {17, 10}});
        painter.drawLine(QPointF(5, 20), QPointF(19, 20));
    });
}

QIcon info(QColor color)
{
    return drawn(color, [color](QPainter &painter) {
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawLine(QPointF(12, 11), QPointF(12, 17));
        // The dot is filled with no outline, so it stays a solid point.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(12, 7.5), 1.3, 1.3);
    });
}

QIcon dragHandle(QColor color)
{
    return drawn(color, [color](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // Draws two columns, at 9 and 15, by three rows, at 6, 12 and 18.
        for (const qreal x : {9.0, 15.0})
            for (const qreal y : {6.0, 12.0, 18.0})
                painter.drawEllipse(QPointF(x, y), 1.8, 1.8);
    });
}

}
