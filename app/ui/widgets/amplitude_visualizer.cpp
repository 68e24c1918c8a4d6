/*
 * A transparent widget 100 px high whose 90-level state schedules a repaint on each change; each
 * paint draws the current levels across its full size.
 */
#include "app/ui/widgets/amplitude_visualizer.h"

#include "app/ui/widgets/amplitude_painter.h"

#include <QPainter>

AmplitudeVisualizer::AmplitudeVisualizer(QWidget *parent) : QWidget(parent), m_state(90)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(100);
    connect(&m_state, &AmplitudeVisualizerState::changed, this, qOverload<>(&QWidget::update));
}

void AmplitudeVisualizer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AmplitudePainter{m_state.levels()}.paint(painter, size());
}
