#include "app/ui/widgets/wave_visualizer_painter.h"

#include <QPainter>

// The bars fill the width exactly: a group centred by the amplitude painter
// starts half a gap left of the canvas, so everything moves right by that much.
AmplitudePainter WaveVisualizerPainter::spread(const QSizeF &size) const
{
    const qsizetype count = barHeights.size();
    const double width = count > 0 ? (size.width() - (count - 1) * barSpacing) / count : 0;
    return AmplitudePainter{barHeights, width, barSpacing, width / 2};
}

QList<AmplitudePainter::Bar> WaveVisualizerPainter::bars(const QSizeF &size) const
{
    QList<AmplitudePainter::Bar> out = spread(size).bars(size);
    for (AmplitudePainter::Bar &bar : out)
        bar.rect.translate(barSpacing / 2, 0);
    return out;
}

void WaveVisualizerPainter::paint(QPainter &painter, const QSizeF &size) const
{
    painter.save();
    painter.translate(barSpacing / 2, 0);
    spread(size).paint(painter, size);
    painter.restore();
}
