/*
 * Shows the keyboard drawing once its state has loaded, and a busy ring until then. Each state
 * change goes through showState, which gives the SVG text to the renderer only when it differs
 * from the last text. paintEvent scales the 600 by 286 drawing down, never up, centred in the
 * widget.
 */
#include "app/ui/widgets/keyboard/keyboard_visualizer.h"

#include "app/ui/theme.h"
#include "app/ui/widgets/busy_ring.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

KeyboardVisualizer::KeyboardVisualizer(QWidget *parent, HotkeyPreset preset)
    : QWidget(parent), m_state(preset), m_progress(new BusyRing(32, 3, ThemeColors::purple, this)), m_renderer(new QSvgRenderer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_progress, 0, Qt::AlignCenter);
    // Drawn at its own size where there is room, smaller in a narrow window.
    setMinimumSize(drawingWidth / 2, drawingHeight / 2);

    m_state.loadResources();
    // Loading runs synchronously here. A failed load leaves the ring showing in place of the
    // drawing.
    showState();
}

void KeyboardVisualizer::setPreset(HotkeyPreset preset)
{
    m_state.setPreset(preset);
    showState();
}

void KeyboardVisualizer::setPreset(const QString &presetName)
{
    setPreset(constants::hotkeyPresetFromName(presetName).value_or(constants::defaultHotkeyPreset));
}

void KeyboardVisualizer::showState()
{
    const bool shown = m_state.isLoaded && m_state.enrichedSvg;
    m_progress->setVisible(!shown);
    if (!shown)
        return;
    // Parsing the drawing is the costly part: only a new text is parsed again.
    const size_t hash = qHash(*m_state.enrichedSvg);
    if (hash == m_drawnHash)
        return;
    m_drawnHash = hash;
    m_renderer->load(m_state.enrichedSvg->toUtf8());
    m_renderer->setAspectRatioMode(Qt::KeepAspectRatio);
    update();
}

void KeyboardVisualizer::paintEvent(QPaintEvent *)
{
    if (m_progress->isVisible() || !m_renderer->isValid())
        return;
    QPainter painter(this);
    // A 450 by 400 widget gives scale 0.75: the drawing is 450 by 214.5 and sits 92.75 from the
    // top.
    const double scale = qMin(1.0, qMin(double(width()) / drawingWidth, double(height()) / drawingHeight));
    const QSizeF size(drawingWidth * scale, drawingHeight * scale);
    const QRectF area((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(), size.height());
    m_renderer->render(&painter, area);
}
