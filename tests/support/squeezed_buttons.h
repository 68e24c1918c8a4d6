#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace testsupport {

// The buttons of `root` whose text does not fit in the room the button gives
// it, as "<object name> \"<text>\" <room>/<needed>": a label cut off, which
// happens to long translations beside fixed widths.
inline QStringList squeezedButtons(QWidget *root)
{
    QStringList squeezed;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->text().isEmpty() || !button->isVisibleTo(root))
            continue;
        QStyle::SubElement contents;
        if (qobject_cast<QPushButton *>(button))
            contents = QStyle::SE_PushButtonContents;
        else if (qobject_cast<QCheckBox *>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton *>(button))
            contents = QStyle::SE_RadioButtonContents;
        else
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const int room = button->style()->subElementRect(contents, &option, button).width();
        int needed = button->fontMetrics().horizontalAdvance(button->text());
        if (contents == QStyle::SE_PushButtonContents && !button->icon().isNull())
            needed += button->iconSize().width() + 4;
        if (room < needed)
            squeezed.append(QStringLiteral("%1 \"%2\" %3/%4").arg(button->objectName(), button->text()).arg(room).arg(needed));
    }
    return squeezed;
}

}
