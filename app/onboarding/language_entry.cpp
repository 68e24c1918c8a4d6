/*
 * Draws one selectable language row and the list frame around the rows, and gives both an
 * accessibility interface. A factory, installed once on the first construction of either widget,
 * maps the class names LanguageEntry and LanguageList to a list item with a press action and to a
 * plain list. A tap, Space, Enter and the accessibility press all run the same callback. The arrow
 * keys move focus among sibling rows and scroll the enclosing scroll area.
 */
#include "app/onboarding/language_entry.h"

#include "app/onboarding/step_look.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/symbol.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>

namespace {

class LanguageEntryAccessible : public QAccessibleWidget
{
public:
    explicit LanguageEntryAccessible(LanguageEntry *entry) : QAccessibleWidget(entry, QAccessible::ListItem)
    {
        addControllingSignal(QStringLiteral("destroyed()"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // Selected is the flag given at construction, which never changes for an entry.
        state.selected = entry()->isSelected();
        return state;
    }
    // A leaf: the row's label is not exposed as a child, so screen readers announce the entry by
    // its accessible name.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        // Only the press action runs the tap callback; any other action name is ignored.
        if (action == pressAction())
            entry()->choose();
    }

private:
    LanguageEntry *entry() const { return static_cast<LanguageEntry *>(widget()); }
};

QAccessibleInterface *languageListInterface(const QString &className, QObject *object)
{
    // Any other class gets nullptr, so Qt goes on to its own interfaces for it.
    if (className == QLatin1String("LanguageEntry"))
        return new LanguageEntryAccessible(static_cast<LanguageEntry *>(object));
    if (className == QLatin1String("LanguageList"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::List);
    return nullptr;
}

void installInterfaces()
{
    // The static's initializer runs once per process, so the factory is installed only once
    // however many widgets are made.
    static const bool installed = [] {
        QAccessible::installFactory(languageListInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

}

LanguageEntry::LanguageEntry(const QString &name, bool selected, std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), m_selected(selected), m_onTap(std::move(onTap))
{
    installInterfaces();
    const ColorScheme &c = mloTheme().colors;
    setObjectName(QStringLiteral("languageEntry"));
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Uses the primary colour when the scheme has no valid container colour.
    const QColor fill = c.primaryContainer.isValid() ? c.primaryContainer : c.primary;
    // Both looks keep a 2 px border, transparent when unselected, so selecting an entry does not
    // change its size.
    const QString look = selected ? QStringLiteral("#languageEntry { background: %1; border: 2px solid %2; border-radius: 8px; }")
                                        .arg(fill.name(), c.primary.name())
                                  : QStringLiteral("#languageEntry { background: transparent; border: 2px solid transparent; border-radius: 8px; }");
    setStyleSheet(look + QStringLiteral(" #languageEntry:focus { border: 2px dashed %1; }").arg(c.primary.name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->addWidget(step_look::text(name, 16, this, selected ? step_look::Weight::bold : step_look::Weight::regular), 1);
    if (selected)
        row->addWidget(new Symbol(Symbol::Shape::tickCircle, 22, c.primary, this));
}

void LanguageEntry::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts only when the release lands inside the entry, so pressing here and dragging off cancels
    // the tap.
    if (rect().contains(event->position().toPoint()))
        m_onTap();
}

void LanguageEntry::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_onTap();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const QList<LanguageEntry *> entries = parentWidget()->findChildren<LanguageEntry *>(Qt::FindDirectChildrenOnly);
        // The index counts only direct LanguageEntry children of the same parent; Down on the last
        // of five entries gives 5, which is out of range, so focus stays where it is.
        const qsizetype next = entries.indexOf(this) + (event->key() == Qt::Key_Down ? 1 : -1);
        if (next >= 0 && next < entries.size()) {
            entries[next]->setFocus(Qt::OtherFocusReason);
            // Walks up to the nearest QScrollArea ancestor; with none, focus moves without
            // scrolling.
            for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                    scroll->ensureWidgetVisible(entries[next]);
                    break;
                }
            }
        }
        return;
    }
    default:
        QFrame::keyPressEvent(event);
    }
}

LanguageList::LanguageList(const QString &name, QWidget *parent) : QWidget(parent)
{
    installInterfaces();
    setAccessibleName(name);
}
