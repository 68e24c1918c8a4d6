/*
 * Paints the idle sign's bars as rounded gradient rectangles centred in the widget. Each bar's
 * height comes from WaveAnimationState at the time since the first paint. A timer calls update
 * about every 16 ms; it and the clock start only on the first paint, so a widget that is never
 * painted never ticks.
 */
#include "app/ui/widgets/wave_animation.h"

#include "app/ui/widgets/wave_animation_state.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr double barWidth = 5;
constexpr double gap = 5;
constexpr int rowHeight = 64;
constexpr int frameMs = 16;

}

WaveAnimation::WaveAnimation(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_frames.setInterval(frameMs);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QSize WaveAnimation::sizeHint() const
{
    const int count = int(WaveAnimationState::bars.size());
    // Three 5 px bars with two 5 px gaps: 3·5 + 2·5 = 25 px wide, 64 px tall.
    return QSize(int(count * barWidth + (count - 1) * gap), rowHeight);
}

void WaveAnimation::paintEvent(QPaintEvent *)
{
    if (!m_sinceFirstFrame.isValid()) {
        m_sinceFirstFrame.start();
        m_frames.start();
    }
    const double elapsed = double(m_sinceFirstFrame.elapsed());
    const double rowWidth = sizeHint().width();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The row is centred across the widget and each bar is centred vertically, so the bars grow up
    // and down from the middle.
    double x = (width() - rowWidth) / 2.0;
    for (int bar = 0; bar < int(WaveAnimationState::bars.size()); ++bar) {
        const double height = WaveAnimationState::height(bar, elapsed);
        const QRectF rect(x, (this->height() - height) / 2.0, barWidth, height);
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, QColor::fromRgba(0xFFE573FF));
        gradient.setColorAt(1, QColor::fromRgba(0xFFA1ECF5));
        painter.setBrush(gradient);
        painter.drawRoundedRect(rect, 5, 5);
        x += barWidth + gap;
    }
}
