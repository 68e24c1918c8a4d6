#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPalette>

class QWidget;

namespace ThemeColors {
// Shade 400 of the material purple swatch.
inline const QColor purple = QColor::fromRgba(0xFFAB47BC);
}

// The colour roles the app's screens draw with.
struct ColorScheme
{
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceContainerLow;
    QColor shadow;
};

struct Theme
{
    ColorScheme colors;
    // The scheme as a toolkit palette for widgets that draw themselves.
    QPalette palette() const;
};

// The app's theme, built once on first use from the seed colour 0xFF61D7E2.
const Theme &mloTheme();

// Vertical, top to bottom, in the coordinates of the painted object: surface to
// primary container (primary when the scheme has none).
QLinearGradient backgroundGradient(const Theme &theme = mloTheme());
// Surface to surface-container-low (surface when unset).
QLinearGradient backgroundGradientLight(const Theme &theme = mloTheme());

// The product name as the coloured text logo: "Mur", "me", "lo" at 16 pt.
QWidget *textLogoColored(QWidget *parent = nullptr);
