#include "app/ui/widgets/keyboard/keyboard_visualizer.h"

#include "app/ui/theme.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

struct Key
{
    QString name;
    double width;  // in key units
};

// Three rows of the left half: enough to show where each preset's keys sit.
const QList<QList<Key>> rows{
    {{"Esc", 1.5}, {"F1", 1}, {"F2", 1}, {"F3", 1}, {"F4", 1}, {"F5", 1}},
    {{"Shift", 2.25}, {"Z", 1}, {"X", 1}, {"C", 1}, {"V", 1}},
    {{"Ctrl", 1.5}, {"Fn", 1}, {"Super", 1.25}, {"Alt", 1.25}, {"", 2.5}},
};
constexpr double rowUnits = 7.25;

}

KeyboardVisualizer::KeyboardVisualizer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KeyboardVisualizer"));
}

QSet<QString> KeyboardVisualizer::keysOf(const QString &preset)
{
    static const QHash<QString, QSet<QString>> keys{
        {QStringLiteral("fnCtrl"), {QStringLiteral("Fn"), QStringLiteral("Ctrl")}},
        {QStringLiteral("ctrlOption"), {QStringLiteral("Ctrl"), QStringLiteral("Alt")}},
        {QStringLiteral("fnShift"), {QStringLiteral("Fn"), QStringLiteral("Shift")}},
        {QStringLiteral("fnEscape"), {QStringLiteral("Fn"), QStringLiteral("Esc")}},
        {QStringLiteral("ctrlEscape"), {QStringLiteral("Ctrl"), QStringLiteral("Esc")}},
    };
    return keys.value(preset);
}

void KeyboardVisualizer::setPreset(const QString &preset)
{
    m_lit = keysOf(preset);
    update();
}

QSize KeyboardVisualizer::sizeHint() const
{
    return {360, 160};
}

QSize KeyboardVisualizer::minimumSizeHint() const
{
    return {180, 80};
}

void KeyboardVisualizer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double unit = qMin(width() / rowUnits, height() / 3.3);
    const double gap = unit * 0.1;
    const double left = (width() - unit * rowUnits) / 2;
    double top = (height() - unit * 3.3) / 2;
    QFont font = painter.font();
    font.setPixelSize(qMax(8, int(unit * 0.28)));
    painter.setFont(font);
    for (const QList<Key> &row : rows) {
        double x = left;
        for (const Key &key : row) {
            const QRectF cap(x + gap / 2, top + gap / 2, key.width * unit - gap, unit - gap);
            const bool lit = m_lit.contains(key.name);
            QPainterPath path;
            path.addRoundedRect(cap, unit * 0.12, unit * 0.12);
            painter.fillPath(path, lit ? ThemeColors::purple : QColor(0xF5, 0xF5, 0xF5));
            painter.setPen(lit ? ThemeColors::purple.darker(130) : QColor(0xBD, 0xBD, 0xBD));
            painter.drawPath(path);
            painter.setPen(lit ? Qt::white : QColor(0x42, 0x42, 0x42));
            painter.drawText(cap, Qt::AlignCenter, key.name);
            x += key.width * unit;
        }
        top += unit * 1.1;
    }
}
