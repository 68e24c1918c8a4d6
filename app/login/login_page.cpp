/*
 * Builds the sign-in page around a LoginPageState. It has a scrolled form column, a waiting row
 * inserted beneath it while a sign-in waits, and a hidden notice label at the bottom. The state's
 * changed signal rebuilds the form and the waiting row from scratch, and its notice signal shows a
 * text for a few seconds. Buttons only forward clicks to the state, which decides what a press or
 * Cancel does. The accessors find the buttons and labels by their object names.
 */
#include "app/login/login_page.h"

#include "app/i18n/current_translations.h"
#include "app/login/login_explanation.h"
#include "app/onboarding/step_look.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long a notice stays, in milliseconds, unless a newer notice takes its place.
constexpr int noticeMs = 4000;

QString providerName(OAuthProvider provider)
{
    // The provider's path name forms the buttons' object names, so button() finds each one by the
    // same name that rebuild() set.
    return OAuthWebAuth2Login::providerPathName(provider);
}

}

LoginPage::LoginPage(std::function<void()> onLoginSuccess, Options options, platform::WindowControl *window,
                     QWidget *parent, LoginPageState::BrowserSignIn browser)
    : QWidget(parent),
      m_options(options),
      m_state(new LoginPageState(std::move(onLoginSuccess), options.initWindow, window, std::move(browser),
                                 OAuthWebAuth2Login::defaultSignInBaseUrl(), this)),
      m_notice(new QLabel(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area and its viewport's content widget are made transparent, so the page's
    // background shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_form = new QWidget(scroll);
    m_formColumn = new QVBoxLayout(m_form);
    // Only the standalone page keeps the layout's default margins around the form.
    if (!options.standalone)
        m_formColumn->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_form);
    outer->addWidget(scroll, 1);

    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    // Plain text, so a failure message is shown literally even if it contains characters that look
    // like markup.
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setStyleSheet(QStringLiteral("background: #323232; color: white; border-radius: 4px; padding: 6px;"));
    m_notice->hide();
    outer->addWidget(m_notice);

    connect(m_state, &LoginPageState::changed, this, &LoginPage::rebuild);
    connect(m_state, &LoginPageState::notice, this, &LoginPage::showNotice);
    // The form is built once here. start() then launches the state's set-up, whose later changed
    // signals rebuild it.
    rebuild();
    m_state->start();
}

QPushButton *LoginPage::button(OAuthProvider provider) const
{
    return m_form->findChild<QPushButton *>(QStringLiteral("signIn_") + providerName(provider));
}

QPushButton *LoginPage::cancelButton() const
{
    return m_waiting ? m_waiting->findChild<QPushButton *>(QStringLiteral("cancelSignIn")) : nullptr;
}

QString LoginPage::waitingText() const
{
    // Without a waiting row, or without its label, the text is empty.
    auto *waiting = m_waiting ? m_waiting->findChild<QLabel *>(QStringLiteral("waitingForBrowser")) : nullptr;
    return waiting ? waiting->text() : QString();
}

QString LoginPage::noticeText() const
{
    // isVisibleTo(this) tells whether the notice is shown within the page even while the page
    // itself is hidden; a hidden notice gives an empty string.
    return m_notice->isVisibleTo(this) ? m_notice->text() : QString();
}

void LoginPage::rebuild()
{
    // Every item is taken out and its widget deleted later. The prompt, explanation and buttons
    // are then added again, so the form shows the state's current values and the catalogue's
    // current texts.
    while (QLayoutItem *item = m_formColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // It may be the button whose click led here.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_formColumn->addStretch();
    QLabel *prompt = step_look::text(t.loginPage.socialLoginPrompt(), 14, m_form);
    prompt->setAlignment(Qt::AlignHCenter);
    m_formColumn->addWidget(prompt);
    // The explanation stays until the state learns that onboarding is completed; the changed
    // signal that follows rebuilds the form without it.
    if (m_options.showExplanation && !m_state->onboardingCompleted())
        m_formColumn->addWidget(new LoginExplanation(false, m_form));
    for (const LoginPageState::ProviderButton &entry : LoginPageState::providerButtons()) {
        auto *button = new QPushButton(entry.text, m_form);
        button->setObjectName(QStringLiteral("signIn_") + providerName(entry.provider));
        // Left-to-right keeps the button's contents in their order under right-to-left languages.
        button->setLayoutDirection(Qt::LeftToRight);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #1F1F1F; border: 1px solid #747775;"
                                             " border-radius: 4px; padding: 10px; font-size: 14px; }"));
        // While a sign-in waits, a press starts this one in its place.
        LoginPageState *state = m_state;
        const OAuthProvider provider = entry.provider;
        connect(button, &QPushButton::clicked, state, [state, provider] { state->pressButton(provider); });
        m_formColumn->addWidget(button);
    }
    m_formColumn->addStretch();
    // The old waiting row is deleted later, and a new one is made only while the state is loading.
    if (m_waiting)
        m_waiting->deleteLater();
    m_waiting = m_state->loading() ? makeWaitingRow() : nullptr;
    // Below the scrolled form: the form's space stays the buttons'.
    if (m_waiting)
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_waiting);
}

QWidget *LoginPage::makeWaitingRow()
{
    auto *row = new QWidget(this);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 0);
    QLabel *waiting = step_look::text(t.loginPage.waitingForBrowser(), 13, row);
    waiting->setObjectName(QStringLiteral("waitingForBrowser"));
    waiting->setAlignment(Qt::AlignHCenter);
    waiting->setWordWrap(true);
    column->addWidget(waiting);
    auto *cancel = new QPushButton(t.loginPage.cancelSignIn(), row);
    cancel->setObjectName(QStringLiteral("cancelSignIn"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setFlat(true);
    LoginPageState *state = m_state;
    // Cancel goes to the state. The state's changed signal then rebuilds the page, and the row
    // disappears because loading is false.
    connect(cancel, &QPushButton::clicked, state, [state] { state->cancelSignIn(); });
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    return row;
}

void LoginPage::showNotice(const QString &text)
{
    m_notice->setText(text);
    m_notice->show();
    // Each notice raises the generation, and a timer hides the notice only if its number is still
    // the latest. For example, notice A shown at 0 ms takes number 1 and notice B at 3000 ms takes
    // number 2. A's timer at 4000 ms sees 2 and does nothing, and B's timer hides the notice at
    // 7000 ms.
    const quint64 generation = ++m_noticeGeneration;
    // With this page as the timer's context, the callback is dropped if the page is destroyed
    // first.
    QTimer::singleShot(noticeMs, this, [this, generation] {
        if (generation == m_noticeGeneration)
            m_notice->hide();
    });
}
