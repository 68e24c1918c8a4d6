/*
 * Builds a mode card as a rounded frame with a drag handle, the name and detail lines as plain
 * text, and edit and delete tool buttons. Every user action goes to the Actions callbacks given at
 * construction. The handle's event filter swallows its mouse events: a press records the point, a
 * move past the drag distance fires startDrag, and a release only clears the press. A left release
 * that reaches the card inside its bounds calls edit, as does the edit button. The delete button
 * calls remove and is disabled when canDelete is false.
 */
#include "app/settings/modes/mode_card.h"

#include "app/i18n/current_translations.h"
#include "app/settings/modes/mode_icons.h"
#include "app/settings/pages/page_parts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *iconButton(const QIcon &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}

ModeCard::ModeCard(const QString &name, const QStringList &lines, bool canDelete, Actions actions, QWidget *parent)
    : QFrame(parent), m_actions(std::move(actions)), m_handle(new QLabel(this)),
      m_edit(iconButton(mode_icons::pencil(), this)), m_delete(iconButton(mode_icons::bin(), this))
{
    setObjectName(QStringLiteral("modeCard"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "QFrame#modeCard { background: white; border: 1px solid #e0e0e0; border-radius: 12px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    m_handle->setObjectName(QStringLiteral("dragHandle"));
    m_handle->setCursor(Qt::OpenHandCursor);
    m_handle->setPixmap(mode_icons::dragHandle().pixmap(QSize(24, 24)));
    m_handle->installEventFilter(this);
    row->addWidget(m_handle);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = page_parts::heading(this);
    // Plain text, so a mode name containing markup characters is shown as typed instead of being
    // parsed as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setText(name);
    texts->addWidget(title);
    for (const QString &line : lines) {
        QLabel *detail = page_parts::hint(this);
        detail->setTextFormat(Qt::PlainText);
        detail->setText(line);
        texts->addWidget(detail);
    }
    row->addLayout(texts, 1);

    // Named by what they do, described by the mode they do it to.
    m_edit->setObjectName(QStringLiteral("editModeButton"));
    m_edit->setAccessibleName(t.mode.editMode());
    m_edit->setAccessibleDescription(name);
    connect(m_edit, &QToolButton::clicked, this, [this] { m_actions.edit(); });
    row->addWidget(m_edit, 0, Qt::AlignTop);
    m_delete->setObjectName(QStringLiteral("deleteModeButton"));
    m_delete->setAccessibleName(t.mode.delete_());
    m_delete->setAccessibleDescription(name);
    m_delete->setEnabled(canDelete);
    connect(m_delete, &QToolButton::clicked, this, [this] { m_actions.remove(); });
    row->addWidget(m_delete, 0, Qt::AlignTop);
}

bool ModeCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_handle)
        return QFrame::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressedAt = static_cast<QMouseEvent *>(event)->position().toPoint();
        m_pressed = true;
        return true;
    }
    if (event->type() == QEvent::MouseMove && m_pressed) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Example: with a start-drag distance of 10, a move of 6 right and 5 down (Manhattan
        // length 11) starts the drag. Clearing m_pressed first means one press starts at most one
        // drag.
        if ((at - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_pressed = false;
            m_actions.startDrag();
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // A press on the handle never counts as a click on the card.
        m_pressed = false;
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void ModeCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The bounds check ignores a press inside the card that is released outside it, so only a
    // release over the card edits.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_actions.edit();
}
