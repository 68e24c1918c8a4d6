#pragma once

#include "platform/value.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

// The welcome card's checkbox: "don't show this message at the start", the
// negation of the main window's "show_welcome_window", read and written only
// through the main window.
class WelcomePageState : public QObject
{
    Q_OBJECT

public:
    // A call on the main window's "app/main_handler" channel.
    using MainHandlerCall = std::function<QCoro::Task<platform::Value>(QString method, platform::Value arguments)>;

    explicit WelcomePageState(MainHandlerCall call, QObject *parent = nullptr);

    bool dontShowAgain() const { return m_dontShowAgain; }

    QCoro::Task<> loadDontShowAgainPreference();
    // The box takes the new value at once; a failed save only logs.
    QCoro::Task<> saveDontShowAgain(bool value);

signals:
    void changed();

private:
    MainHandlerCall m_call;
    bool m_dontShowAgain = false;
};
