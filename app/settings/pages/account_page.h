/*
 * Declares the account page widget, which reaches its AccountPageState through state(), builds its
 * content from card-making helpers inside a scroll area, and runs the sign-out confirmation and
 * the deletion dialog as coroutines.
 */
#pragma once

#include "app/settings/settings_page_context.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AccountPageState;
class QDialog;
class QScrollArea;
class QVBoxLayout;

// The "Account" page: who is signed in, the cloud credits left, sign-out and
// account deletion.
class AccountPage : public QWidget
{
    Q_OBJECT

public:
    explicit AccountPage(const SettingsPageContext &context, QWidget *parent = nullptr);

    AccountPageState &state() const { return *m_state; }

private:
    void redraw();
    QWidget *userCard();
    QWidget *sessionCard();
    QWidget *deleteCard();
    QWidget *signedOutCard();
    QCoro::Task<> showLogoutConfirmation();
    QCoro::Task<> showDeleteAccountDialog();
    void showDeleting(bool deleting);

    std::function<void()> m_onLogout;
    AccountPageState *m_state;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    // A QPointer turns null by itself when the card it tracks is destroyed, so it can be tested
    // before use.
    QPointer<QWidget> m_deleteCard;
    QDialog *m_progress = nullptr;
};
