#pragma once

#include <QAccessible>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <algorithm>

namespace testsupport {

// The controls of `root` that the keyboard reaches and a screen reader cannot
// name: no accessible name, or one without a letter (a lone glyph such as an
// arrow). Each as "<class> <object name>".
inline QStringList unnamedControls(QWidget *root)
{
    QStringList unnamed;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // A scroll area is a frame to scroll, not a control to press.
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(root)
            || widget->metaObject() == &QScrollArea::staticMetaObject)
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        if (std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetter(); }))
            unnamed.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                       widget->objectName()));
    }
    return unnamed;
}

}
