// Renders the program's SVG icon to the PNG sizes a launcher asks for.
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The program name plus three arguments are expected. Usage errors exit with 2 and render
    // failures with 1.
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: render_icon <icon.svg> <size> <out.png>\n");
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    bool sizeOk = false;
    const int size = arguments.at(2).toInt(&sizeOk);
    if (!renderer.isValid() || !sizeOk || size <= 0) {
        std::fprintf(stderr, "render_icon: cannot render %s at %s\n", qPrintable(arguments.at(1)),
                     qPrintable(arguments.at(2)));
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // The image starts uninitialised and the SVG need not cover every pixel, so it is cleared to
    // transparent first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rendering without bounds scales the SVG onto the whole image, so a size of 48 gives a 48×48
    // icon.
    renderer.render(&painter);
    // The painter must release the image before it is saved.
    painter.end();
    return image.save(arguments.at(3), "PNG") ? 0 : 1;
}
