#pragma once

#include "app/ui/widgets/amplitude_painter.h"

#include <QList>
#include <QSizeF>

class QPainter;

// The live level's bars spread over the whole canvas, each growing up and
// down from the middle line.
struct WaveVisualizerPainter
{
    QList<double> barHeights;
    double barSpacing = 4;

    QList<AmplitudePainter::Bar> bars(const QSizeF &size) const;
    void paint(QPainter &painter, const QSizeF &size) const;

private:
    AmplitudePainter spread(const QSizeF &size) const;
};
