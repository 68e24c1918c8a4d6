#pragma once

#include <QImage>
#include <QString>

// A QR code of `text` as a black-on-white picture with a quiet zone of four
// modules, each module `moduleSize` pixels; a null image when it cannot be encoded.
QImage qrCodeImage(const QString &text, int moduleSize = 4);
