#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// A rail destination's icon from one of our line-drawn SVGs (drawn in black):
// in `colour` normally and in `selectedColour` while its button is checked, so
// the selected icon takes the colour of its label.
QIcon railIcon(const QString &svgResource, const QColor &colour, const QColor &selectedColour);
