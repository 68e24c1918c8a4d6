/*
 * Lays out a fixed-size translucent card holding a bar canvas, with two centred text lines under
 * it. Every 16 ms a timer moves the state's bar heights toward the last level set and repaints the
 * canvas. The canvas holds the state by reference and draws it through WaveVisualizerPainter, so
 * it depends on the state held as a member of the outer widget.
 */
#include "app/ui/widgets/wave_audio_visualizer.h"

#include "app/ui/theme.h"
#include "app/ui/widgets/wave_visualizer_painter.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int frameMs = 16;
constexpr int cardPadding = 16;

class BarCanvas : public QWidget
{
public:
    BarCanvas(const WaveAudioVisualizerState &state, double barSpacing, QWidget *parent)
        : QWidget(parent), m_state(state), m_barSpacing(barSpacing)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A fresh painter gets the current heights each frame and draws over the canvas's whole
        // size; the layout has already taken off the card's 16 px padding.
        WaveVisualizerPainter{m_state.barHeights(), m_barSpacing}.paint(painter, size());
    }

private:
    const WaveAudioVisualizerState &m_state;
    double m_barSpacing;
};

QLabel *line(int size, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSize(size);
    font.setWeight(weight);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Both lines use the theme's on-surface colour at 60 % opacity, written as #AARRGGBB for the
    // style sheet.
    QColor color = mloTheme().colors.onSurface;
    color.setAlphaF(0.6f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return label;
}

}

WaveAudioVisualizer::WaveAudioVisualizer(double width, double height, const QString &statusText,
                                         const QString &hintText, int barCount, double barSpacing, QWidget *parent)
    : QWidget(parent), m_state(barCount), m_status(line(16, QFont::Medium, this)), m_hint(line(14, QFont::Normal, this))
{
    const ColorScheme &c = mloTheme().colors;
    QColor background = c.surface;
    background.setAlphaF(0.5f);
    QColor border = c.primary;
    border.setAlphaF(0.2f);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("levelCard"));
    card->setFixedSize(qRound(width), qRound(height));
    card->setStyleSheet(QStringLiteral("#levelCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(background.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    m_canvas = new BarCanvas(m_state, barSpacing, card);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    cardLayout->addWidget(m_canvas);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(m_status);
    layout->addSpacing(8);
    layout->addWidget(m_hint);
    setTexts(statusText, hintText);

    m_frames.setInterval(frameMs);
    connect(&m_frames, &QTimer::timeout, this, &WaveAudioVisualizer::frame);
    m_frames.start();
}

void WaveAudioVisualizer::setTexts(const QString &statusText, const QString &hintText)
{
    m_status->setText(statusText);
    m_hint->setText(hintText);
}

void WaveAudioVisualizer::frame()
{
    // While the widget is hidden, neither the heights nor the canvas change. A level set in the
    // meantime is picked up by the first frame after it is shown.
    if (!isVisible())
        return;
    m_state.updateBarHeights();
    m_canvas->update();
}
