/*
 * Encodes the text as UTF-8 into a QR symbol at error-correction level M in case-sensitive 8-bit
 * mode, letting libqrencode choose the version. It then paints each dark module as a square of
 * moduleSize pixels inside a white border four modules wide. The unique_ptr frees the symbol on
 * every return path.
 */
#include "app/settings/pages/qr_code.h"

#include <QPainter>
#include <memory>
#include <qrencode.h>

QImage qrCodeImage(const QString &text, int moduleSize)
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1),
                                                         &QRcode_free);
    if (!code)
        return {};
    constexpr int quietZone = 4;
    // For example, a symbol 25 modules wide with moduleSize 4 gives (25 + 8) * 4 = 132 pixels per
    // side.
    const int side = (code->width + 2 * quietZone) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each module says whether it is dark.
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + quietZone) * moduleSize, (y + quietZone) * moduleSize, moduleSize, moduleSize, Qt::black);
        }
    }
    return image;
}
