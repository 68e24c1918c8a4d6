/*
 * Builds the app's theme once from a seed colour as a ColorScheme and maps it onto a QPalette. It
 * also supplies vertical background gradients and the three-part coloured text logo. The gradient
 * helpers fall back to another role when the one they want is an invalid, default-constructed
 * QColor. buildTheme sets all eleven roles, so the fallbacks matter only for themes passed in by
 * callers.
 */
#include "app/ui/theme.h"

#include "app/ui/widgets/spoken_as_one.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace {

const QColor seedColor = QColor::fromRgba(0xFF61D7E2);

// A light scheme from the seed: the seed's hue at container lightness for the
// container role, neutral surfaces, then the app's own overrides.
Theme buildTheme()
{
    ColorScheme colors;
    // The seed's hue and saturation at HSL lightness 0.90.
    colors.primaryContainer = QColor::fromHslF(seedColor.hslHueF(), seedColor.hslSaturationF(), 0.90);
    colors.onPrimary = Qt::white;
    colors.primary = seedColor;
    colors.secondary = ThemeColors::purple;
    colors.onSecondary = Qt::white;
    colors.secondaryContainer = QColor::fromRgba(0x26E573FF);
    colors.surface = Qt::white;
    // Black at 87 % opacity.
    colors.onSurface = QColor::fromRgbF(0, 0, 0, 0.87f);
    colors.onSecondaryContainer = seedColor;
    colors.surfaceContainerLow = QColor::fromRgba(0x1A85E3F0);
    colors.shadow = Qt::transparent;
    return Theme{colors};
}

QLinearGradient verticalGradient(const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(0, 0, 0, 1);
    // ObjectMode makes 0 to 1 span the painted object's bounding rect, so one gradient fits any
    // size.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

QLabel *logoPart(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The label's own font is copied, so only its point size changes.
    QFont font = label->font();
    font.setPointSizeF(16);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}

QPalette Theme::palette() const
{
    // Starts from a default palette; roles not set here keep their defaults.
    QPalette palette;
    palette.setColor(QPalette::Window, colors.surface);
    palette.setColor(QPalette::WindowText, colors.onSurface);
    palette.setColor(QPalette::Base, colors.surface);
    palette.setColor(QPalette::Text, colors.onSurface);
    palette.setColor(QPalette::Button, colors.surface);
    palette.setColor(QPalette::ButtonText, colors.onSurface);
    palette.setColor(QPalette::Highlight, colors.primary);
    palette.setColor(QPalette::HighlightedText, colors.onPrimary);
    palette.setColor(QPalette::Link, colors.secondary);
    palette.setColor(QPalette::Shadow, colors.shadow);
    return palette;
}

const Theme &mloTheme()
{
    // A function-local static, built on the first call and shared after.
    static const Theme theme = buildTheme();
    return theme;
}

QLinearGradient backgroundGradient(const Theme &theme)
{
    const ColorScheme &c = theme.colors;
    return verticalGradient(c.surface, c.primaryContainer.isValid() ? c.primaryContainer : c.primary);
}

QLinearGradient backgroundGradientLight(const Theme &theme)
{
    const ColorScheme &c = theme.colors;
    return verticalGradient(c.surface, c.surfaceContainerLow.isValid() ? c.surfaceContainerLow : c.surface);
}

QWidget *textLogoColored(QWidget *parent)
{
    // The three labels sit with no margins or spacing inside the widget that is given the full
    // name, so they read as one word.
    auto *logo = new SpokenAsOne(QStringLiteral("Murmelo"), parent);
    auto *row = new QHBoxLayout(logo);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(logoPart(QStringLiteral("Mur"), QColor::fromRgba(0xFFBA68C8), logo));
    row->addWidget(logoPart(QStringLiteral("me"), QColor::fromRgbF(0, 0, 0, 0.54f), logo));
    row->addWidget(logoPart(QStringLiteral("lo"), seedColor, logo));
    return logo;
}
