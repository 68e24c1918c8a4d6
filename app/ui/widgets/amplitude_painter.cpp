/*
 * Turns a list of levels into rounded bar rectangles with two colours each and paints each bar
 * with a bottom-to-top gradient. bars computes the geometry and colours without a painter; paint
 * only draws them.
 */
#include "app/ui/widgets/amplitude_painter.h"

#include "app/ui/widgets/amplitude_visualizer_state.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

QList<AmplitudePainter::Bar> AmplitudePainter::bars(const QSizeF &size) const
{
    const double step = barWidth + barSpacing;
    // The group is centred horizontally. With 90 levels and a 5 px step it is 450 px wide, so in a
    // 500 px widget it starts at 25. A group wider than the widget starts at a negative x.
    const double left = (size.width() - levels.size() * step) / 2.0;
    QList<Bar> out;
    out.reserve(levels.size());
    for (int i = 0; i < levels.size(); ++i) {
        const double level = levels[i];
        // Up to 80 % of the height, never under 2 px: at 100 px height a level of 0.5 gives 40 px,
        // and silence still shows a 2 px bar.
        const double height = std::max(size.height() * 0.8 * level, 2.0);
        // Centred vertically; the top takes the level's colour and the bottom the colour of 30 %
        // of that level.
        out.append(Bar{QRectF(left + i * step, size.height() / 2.0 - height / 2.0, barWidth, height),
                       AmplitudeVisualizerState::getBarColor(level),
                       AmplitudeVisualizerState::getBarColor(level * 0.3)});
    }
    return out;
}

void AmplitudePainter::paint(QPainter &painter, const QSizeF &size) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Bar &bar : bars(size)) {
        // The gradient runs from the bar's bottom-left to its top-left.
        QLinearGradient gradient(bar.rect.bottomLeft(), bar.rect.topLeft());
        gradient.setColorAt(0.0, bar.bottom);
        gradient.setColorAt(1.0, bar.top);
        painter.setBrush(gradient);
        painter.drawRoundedRect(bar.rect, cornerRadius, cornerRadius);
    }
}
