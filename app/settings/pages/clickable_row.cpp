/*
 * Emits clicked on a left-button release inside the row, so a press dragged off the row does
 * nothing.
 */
#include "app/settings/pages/clickable_row.h"

#include <QMouseEvent>

ClickableRow::ClickableRow(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
