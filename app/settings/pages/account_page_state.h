#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <functional>
#include <optional>

class RemoteApiManager;

namespace platform {
class Clock;
}

// The account page's rules: the refresh at most once a minute, sign-out and
// account deletion. The page draws what the account proxy holds.
class AccountPageState : public QObject
{
    Q_OBJECT

public:
    // Ends the process after a deletion; tests pass their own.
    using ExitProcess = std::function<void(int code)>;

    AccountPageState(RemoteApiManager &apiManager, platform::Clock &clock, ExitProcess exitProcess,
                     QObject *parent = nullptr);

    RemoteApiManager &apiManager() const { return m_apiManager; }
    bool isSignedIn() const;
    bool isRefreshing() const { return m_isRefreshing; }
    bool canRefresh() const;
    bool isDeleteSectionExpanded() const { return m_isDeleteSectionExpanded; }
    void toggleDeleteSection();

    QCoro::Task<> loadAccountInfo();
    QCoro::Task<> refreshAccountInfo();
    // Signs out; a stored sign-in that could not be removed is announced by
    // `failed` after the user was signed out all the same.
    QCoro::Task<> logout(std::function<void()> onLogout);
    // Deletes the account at the back-end and ends the process; a failure is
    // only logged and leaves the page as it was.
    QCoro::Task<> deleteAccount();

signals:
    void changed();
    // The deletion is running (true) or failed (false): the page shows or
    // closes its progress dialog.
    void deletingChanged(bool deleting);
    void failed(const QString &text);

private:
    // Redraws once the refresh pause is over, unless a newer refresh began.
    QCoro::Task<> redrawAfterPause(int generation);

    RemoteApiManager &m_apiManager;
    platform::Clock &m_clock;
    ExitProcess m_exitProcess;
    bool m_isRefreshing = false;
    std::optional<QDateTime> m_lastRefreshTime;
    int m_refreshTimerGeneration = 0;
    bool m_isDeleteSectionExpanded = false;
};
