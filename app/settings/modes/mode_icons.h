#pragma once

#include <QColor>
#include <QIcon>

// The small line icons of the modes page and the mode editor, drawn here so
// they look the same whatever icon theme the desktop has.
namespace mode_icons {

QIcon pencil(QColor color = QColor(0x61, 0x61, 0x61));
QIcon bin(QColor color = QColor(0x61, 0x61, 0x61));
QIcon check(QColor color = QColor(0x43, 0xa0, 0x47));
QIcon download(QColor color = QColor(0x61, 0x61, 0x61));
QIcon info(QColor color = QColor(0x75, 0x75, 0x75));
// Six dots: the card's drag handle.
QIcon dragHandle(QColor color = QColor(0x9e, 0x9e, 0x9e));

}
