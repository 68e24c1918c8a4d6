#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

// Draws levels as thin vertical bars centred as a group, each as tall as its
// level, filled from a paler foot to a more violet top.
struct AmplitudePainter
{
    struct Bar
    {
        QRectF rect;
        QColor top;
        QColor bottom;
    };

    QList<double> levels;
    double barWidth = 3.0;
    double barSpacing = 2.0;
    double cornerRadius = 1.5;

    QList<Bar> bars(const QSizeF &size) const;
    void paint(QPainter &painter, const QSizeF &size) const;
};
