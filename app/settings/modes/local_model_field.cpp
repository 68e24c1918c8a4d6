/*
 * Draws and handles the local model combo box. Each item carries its key as item data and its
 * downloaded flag in downloadedRole. The delegate paints the label in a narrowed rectangle, then a
 * bin or download icon in a fixed box at the row's right end. The viewport filter uses the same
 * binRect to turn a release on a downloaded row's bin into deleteRequested instead of a choice.
 * Choices leave only through modelChosen on activated, so rebuilding the list reports none.
 */
#include "app/settings/modes/local_model_field.h"

#include "app/settings/modes/mode_icons.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

constexpr int iconBox = 24;

// Gives the last iconBox pixels of a row. Painting and hit testing both use it, so the clickable
// bin matches the drawn one.
QRect binRect(const QRect &row)
{
    return QRect(row.right() - iconBox, row.top(), iconBox, row.height());
}

// Paints the entry, then its state icons at the end of the row.
class EntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem text = option;
        // Leaves iconBox plus a 4-pixel gap, so long labels elide before the icon.
        text.rect.setRight(option.rect.right() - iconBox - 4);
        QStyledItemDelegate::paint(painter, text, index);
        const QRect icon = binRect(option.rect).adjusted(3, 0, -3, 0);
        const QIcon shown = index.data(LocalModelField::downloadedRole).toBool() ? mode_icons::bin()
                                                                                  : mode_icons::download();
        // Inside the 24-pixel box, 3 pixels off each side leave 18. In a 28-pixel row, 5 pixels
        // are trimmed at the top and at the bottom to centre an 18-pixel icon.
        shown.paint(painter, icon.adjusted(0, (icon.height() - 18) / 2, 0, -(icon.height() - 18) / 2));
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Adds room for the icon and keeps each row at least 28 pixels tall.
        return QSize(size.width() + iconBox + 4, qMax(size.height(), 28));
    }
};

}

LocalModelField::LocalModelField(QWidget *parent) : QComboBox(parent)
{
    setItemDelegate(new EntryDelegate(this));
    view()->viewport()->installEventFilter(this);
    view()->setTextElideMode(Qt::ElideRight);
    connect(this, &QComboBox::activated, this, [this](int index) { emit modelChosen(itemData(index).toString()); });
}

void LocalModelField::setEntries(const QList<Entry> &entries, const std::optional<QString> &selected)
{
    // Blocks signals while clear() and setCurrentIndex rebuild the list. An unknown selected key
    // makes findData return -1, which leaves no current item.
    const QSignalBlocker blocker(this);
    clear();
    for (const Entry &entry : entries) {
        addItem(entry.downloaded ? mode_icons::check() : QIcon(), entry.label, entry.key);
        setItemData(count() - 1, entry.downloaded, downloadedRole);
    }
    setCurrentIndex(selected ? findData(*selected) : -1);
}

bool LocalModelField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = view()->indexAt(at);
        if (index.isValid() && index.data(downloadedRole).toBool() &&
            binRect(view()->visualRect(index)).contains(at)) {
            // Installed after the list's own filter, so it runs first: the
            // list closes without choosing anything.
            hidePopup();
            emit deleteRequested(index.data(Qt::UserRole).toString());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
