#pragma once

#include "platform/value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class Completer;

class QStackedWidget;
class QWidget;

// The stack of sub-pages (editors, the hotkey page) above the settings view.
// A sub-page closes with a result that the page which pushed it waits for.
class SettingsNavigator : public QObject
{
    Q_OBJECT

public:
    // `stack` shows the settings view at index 0 and the sub-pages above it.
    explicit SettingsNavigator(QStackedWidget *stack, QObject *parent = nullptr);
    ~SettingsNavigator() override;

    // Shows `subPage` above everything and completes with the result it closes
    // with (null when it was closed by a back request or with the view).
    QCoro::Task<platform::Value> push(QWidget *subPage);
    // Closes the top sub-page with `result`; nothing when none is open.
    void pop(platform::Value result = {});
    bool canPop() const;
    int depth() const;
    QWidget *top() const;

    // Closes every sub-page, as when the settings view goes away.
    void popAll();

signals:
    void changed();

private:
    struct SubPage
    {
        QPointer<QWidget> widget;
        std::shared_ptr<platform::Value> result;
        Completer *closed;
    };

    QStackedWidget *m_stack;
    QList<SubPage> m_subPages;
};
