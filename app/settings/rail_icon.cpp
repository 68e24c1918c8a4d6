/*
 * Builds a two-state icon from one SVG resource by recolouring its black strokes and drawing it at
 * each size in drawnSizes. An unreadable resource gives a null icon.
 */
#include "app/settings/rail_icon.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// Enough for the rail's 22-point icons on screens up to twice the density.
constexpr int drawnSizes[] = {22, 44};

QPixmap drawn(const QByteArray &svg, const QColor &colour, int side)
{
    QByteArray tinted = svg;
    // Only this exact lowercase spelling is recoloured. QColor::name() gives the same
    // seven-character #rrggbb form.
    tinted.replace("#000000", colour.name().toLatin1());
    QSvgRenderer renderer(tinted);
    QPixmap pixmap(side, side);
    // A new pixmap's content is undefined, so it is cleared before the SVG is drawn over it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

}

QIcon railIcon(const QString &svgResource, const QColor &colour, const QColor &selectedColour)
{
    QFile file(svgResource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray svg = file.readAll();
    QIcon icon;
    for (const int side : drawnSizes) {
        icon.addPixmap(drawn(svg, colour, side), QIcon::Normal, QIcon::Off);
        icon.addPixmap(drawn(svg, selectedColour, side), QIcon::Normal, QIcon::On);
    }
    return icon;
}
