#pragma once

#include "platform/value.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

// The main window's sign-in state and account data, as the account page sees
// them.
class RemoteApiManager : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    static RemoteApiManager &instance();

    std::optional<bool> isLoggedIn;
    std::optional<qint64> maxCredits;
    std::optional<qint64> availableCredits;
    std::optional<QString> email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    // Seconds since the epoch: when the credit allowance resets.
    std::optional<qint64> nextBillingDate;

    QString fullName() const;

    QCoro::Task<> checkLoginStatus();
    QCoro::Task<> refreshUserInfo();

signals:
    void changed();

private:
    // Throws when a value has the wrong kind; nothing is changed then.
    void copyAccount(const platform::ValueMap &account);
};
