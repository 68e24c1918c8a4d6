/*
 * Each pushed sub-page gets an entry holding its widget, a shared slot for its result and a
 * Completer. pop fills the slot and completes the Completer, which resumes the push that is
 * waiting on it.
 */
#include "app/settings/settings_navigator.h"

#include "app/support/completer.h"

#include <QStackedWidget>

SettingsNavigator::SettingsNavigator(QStackedWidget *stack, QObject *parent)
    : QObject(parent), m_stack(stack)
{
}

SettingsNavigator::~SettingsNavigator()
{
    // Completes every waiting push with a null result before the navigator goes.
    popAll();
}

QCoro::Task<platform::Value> SettingsNavigator::push(QWidget *subPage)
{
    // Shared so the slot outlives the SubPage entry that pop removes before push resumes.
    const auto result = std::make_shared<platform::Value>();
    QPointer<Completer> closed = new Completer;
    m_subPages.append({subPage, result, closed});
    m_stack->addWidget(subPage);
    m_stack->setCurrentWidget(subPage);
    emit changed();
    auto wait = closed->settled();
    co_await wait;
    // The QPointer is null if the Completer was already destroyed, so only a live one is deleted.
    if (closed)
        closed->deleteLater();
    co_return *result;
}

void SettingsNavigator::pop(platform::Value result)
{
    if (m_subPages.isEmpty())
        return;
    const SubPage subPage = m_subPages.takeLast();
    if (subPage.widget) {
        m_stack->removeWidget(subPage.widget);
        subPage.widget->deleteLater();
    }
    // Shows the new top: the next sub-page down, or the settings view at index 0 when none is
    // left.
    m_stack->setCurrentIndex(m_stack->count() - 1);
    *subPage.result = result;
    // The result is written first, so the push that resumes reads it.
    subPage.closed->complete();
    emit changed();
}

bool SettingsNavigator::canPop() const
{
    return !m_subPages.isEmpty();
}

int SettingsNavigator::depth() const
{
    return int(m_subPages.size());
}

QWidget *SettingsNavigator::top() const
{
    return m_subPages.isEmpty() ? nullptr : m_subPages.last().widget.data();
}

void SettingsNavigator::popAll()
{
    while (canPop())
        pop();
}
