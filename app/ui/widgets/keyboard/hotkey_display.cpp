/*
 * Builds a row of key caps from a hotkey text split on '+', with a small '+' label between caps.
 * Each cap is a styled QLabel with a drop shadow. Colours come from the theme unless the caller
 * passes its own. When the display reacts to taps, a left-button release inside it runs the
 * caller's action; without an action it emits hotkeyPageRequested.
 */
#include "app/ui/widgets/keyboard/hotkey_display.h"

#include "app/ui/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

QLabel *plusSign(double fontSize, const QColor &color, QWidget *parent)
{
    auto *plus = new QLabel(QStringLiteral("+"), parent);
    QFont font = plus->font();
    font.setPointSizeF(fontSize);
    font.setWeight(QFont::Medium);
    plus->setFont(font);
    // HexArgb keeps the alpha, which the translucent default colours depend on.
    plus->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return plus;
}

// One key cap: a rounded, bordered box with a soft shadow and the label centred.
QLabel *keyButton(const QString &label, double keySize, double fontSize, const QColor &background,
                  const QColor &text, const QColor &border, QWidget *parent)
{
    auto *cap = new QLabel(label, parent);
    cap->setObjectName(QStringLiteral("keyCap"));
    cap->setAlignment(Qt::AlignCenter);
    QFont font = cap->font();
    font.setPointSizeF(fontSize);
    font.setWeight(QFont::DemiBold);
    cap->setFont(font);
    // Caps are at least keySize square, and the horizontal padding lets longer labels widen them.
    cap->setMinimumSize(qRound(keySize), qRound(keySize));
    cap->setStyleSheet(QStringLiteral("#keyCap { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                                      " padding: 0 6px; }")
                           .arg(background.name(QColor::HexArgb), text.name(QColor::HexArgb),
                                border.name(QColor::HexArgb)));
    auto *shadow = new QGraphicsDropShadowEffect(cap);
    shadow->setColor(QColor(0, 0, 0, 26));
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 1);
    cap->setGraphicsEffect(shadow);
    return cap;
}

}

HotkeyDisplay::HotkeyDisplay(const QString &hotkey, double keySize, double fontSize, bool clickable,
                             std::function<void()> onTap, Colors colors, QWidget *parent)
    : QWidget(parent), m_labels(keyLabels(hotkey)), m_clickable(clickable), m_onTap(std::move(onTap))
{
    const ColorScheme &theme = mloTheme().colors;
    QColor secondaryText = theme.onSurface;
    secondaryText.setAlphaF(0.6f);
    QColor outline = theme.onSurface;
    outline.setAlphaF(0.2f);
    const QColor background = colors.background.value_or(theme.surfaceContainerLow);
    const QColor text = colors.text.value_or(theme.onSurface);
    const QColor border = colors.border.value_or(outline);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (qsizetype i = 0; i < m_labels.size(); ++i) {
        if (i > 0)
            row->addWidget(plusSign(fontSize, colors.text.value_or(secondaryText), this));
        row->addWidget(keyButton(m_labels[i], keySize, fontSize, background, text, border, this));
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (reactsToTaps())
        setCursor(Qt::PointingHandCursor);
}

HotkeyDisplay *HotkeyDisplay::fromPreset(HotkeyPreset preset, double fontSize, double keySize, bool clickable,
                                         std::function<void()> onTap, QWidget *parent)
{
    // The parameters arrive as fontSize then keySize and are passed on in the constructor's order.
    return new HotkeyDisplay(presetText(preset), keySize, fontSize, clickable, std::move(onTap), {}, parent);
}

QStringList HotkeyDisplay::keyLabels(const QString &hotkey)
{
    // "Super + Ctrl" gives "Super" and "Ctrl"; an empty text gives one empty cap.
    QStringList labels = hotkey.split(QLatin1Char('+'));
    for (QString &label : labels)
        label = label.trimmed();
    return labels;
}

QString HotkeyDisplay::presetText(HotkeyPreset preset)
{
    const std::optional<HotkeyConfig> config = constants::getHotkeyConfig(preset);
    // A preset with no configuration shows the default preset's keys.
    return constants::hotkeyKeysLabel(config ? *config : *constants::getHotkeyConfig(constants::defaultHotkeyPreset));
}

void HotkeyDisplay::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from reaching the parent. A display that ignores taps lets the
    // press pass on.
    if (reactsToTaps())
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void HotkeyDisplay::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the display, after dragging off it, is not a tap.
    if (reactsToTaps() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        handleTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void HotkeyDisplay::handleTap()
{
    // The caller's action replaces the signal.
    if (m_onTap)
        m_onTap();
    else
        emit hotkeyPageRequested();
}
