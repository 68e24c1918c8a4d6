/*
 * Holds the mode cards in one column and reorders them by drag and drop inside the list itself.
 * startDrag puts the card's index into the drag data. The drag events turn the pointer's height
 * into a drop index through modeDropIndex and keep it in m_hoverIndex, which paintEvent uses to
 * draw the drop line. dropEvent passes the old and the new index to the reorder callback. The list
 * keeps the card pointers it was given in m_cards, and a drag carries an index into that list.
 */
#include "app/settings/modes/mode_card_list.h"

#include "app/settings/pages/page_parts.h"
#include "app/ui/theme.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

// Counts the card middles above y. With middles 20, 80 and 140 and a y of 100 the result is 2, the
// slot between the second and third card. A y above every middle gives 0, and a y below all of
// them gives the card count.
int modeDropIndex(const QList<int> &cardMiddles, int y)
{
    return int(std::count_if(cardMiddles.cbegin(), cardMiddles.cend(), [y](int middle) { return middle < y; }));
}

ModeCardList::ModeCardList(std::function<void(int, int)> onReorder, QWidget *parent)
    : QWidget(parent), m_onReorder(std::move(onReorder)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("modeCardList"));
    setAcceptDrops(true);
    // Clear of the scroll bar.
    m_layout->setContentsMargins(0, 0, 12, 0);
    m_layout->setSpacing(12);
}

void ModeCardList::setCards(const QList<QWidget *> &cards)
{
    // The old cards go later; hidden now, they never show through the new ones.
    for (QWidget *card : std::as_const(m_cards))
        card->hide();
    page_parts::clear(m_layout);
    m_cards = cards;
    for (QWidget *card : cards)
        m_layout->addWidget(card);
    m_layout->addStretch();
}

void ModeCardList::startDrag(int index)
{
    // value() gives null for an index outside the list, so a stale index starts no drag.
    QWidget *card = m_cards.value(index);
    if (!card)
        return;
    auto *data = new QMimeData;
    data->setData(mimeType, QByteArray::number(index));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(card->grab());
    drag->setHotSpot(QPoint(16, card->height() / 2));
    // Returns only once the drop or a cancel has ended the drag.
    drag->exec(Qt::MoveAction);
}

int ModeCardList::dropIndexAt(int y) const
{
    QList<int> middles;
    for (const QWidget *card : m_cards)
        middles.append(card->geometry().center().y());
    return modeDropIndex(middles, y);
}

void ModeCardList::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that this list started, carrying its own data, are accepted; the move and drop
    // events that follow come from such a drag.
    if (event->source() == this && event->mimeData()->hasFormat(mimeType))
        event->acceptProposedAction();
}

void ModeCardList::dragMoveEvent(QDragMoveEvent *event)
{
    m_hoverIndex = dropIndexAt(event->position().toPoint().y());
    event->acceptProposedAction();
    update();
}

void ModeCardList::dragLeaveEvent(QDragLeaveEvent *)
{
    m_hoverIndex = -1;
    update();
}

void ModeCardList::dropEvent(QDropEvent *event)
{
    m_hoverIndex = -1;
    update();
    bool ok = false;
    const int oldIndex = event->mimeData()->data(mimeType).toInt(&ok);
    if (!ok)
        return;
    event->acceptProposedAction();
    const int newIndex = dropIndexAt(event->position().toPoint().y());
    // Dropped on its own place: nothing moves.
    if (newIndex == oldIndex || newIndex == oldIndex + 1)
        return;
    m_onReorder(oldIndex, newIndex);
}

void ModeCardList::paintEvent(QPaintEvent *)
{
    if (m_hoverIndex < 0 || m_cards.isEmpty())
        return;
    // Six pixels is half the layout's spacing, so the line sits in the gap above the hovered slot.
    // When the slot is past the end, the line goes below the last card instead.
    const int y = m_hoverIndex < m_cards.size() ? m_cards[m_hoverIndex]->geometry().top() - 6
                                                : m_cards.last()->geometry().bottom() + 6;
    QPainter painter(this);
    painter.setPen(QPen(mloTheme().colors.primary, 2));
    painter.drawLine(0, y, width(), y);
}
