#pragma once

#include "app/login/login_page_state.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The sign-in form: the prompt, the explanation when asked for and the three
// provider buttons; while a sign-in waits for the browser, a line that says so
// and its Cancel. Failures appear in a short notice at the bottom.
class LoginPage : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        bool standalone = true;
        bool initWindow = true;
        bool showExplanation = true;
    };

    // `window` is needed only with `initWindow`.
    LoginPage(std::function<void()> onLoginSuccess, Options options, platform::WindowControl *window,
              QWidget *parent = nullptr, LoginPageState::BrowserSignIn browser = {});

    LoginPageState *state() const { return m_state; }
    QPushButton *button(OAuthProvider provider) const;
    // Shown while a sign-in waits for the browser.
    QPushButton *cancelButton() const;
    QString waitingText() const;
    QString noticeText() const;

private:
    void rebuild();
    // The line that a sign-in waits for the browser, and its Cancel.
    QWidget *makeWaitingRow();
    void showNotice(const QString &text);

    Options m_options;
    LoginPageState *m_state;
    QWidget *m_form = nullptr;
    QPointer<QWidget> m_waiting;
    QVBoxLayout *m_formColumn = nullptr;
    QLabel *m_notice;
    quint64 m_noticeGeneration = 0;
};
