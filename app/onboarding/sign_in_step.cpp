/*
 * Shows the sign-in step as one of two layouts chosen by the isLoggedIn callback: a centred column
 * with a wave, titles, an explanation and the login form, or, once signed in, a congratulation
 * column with back and continue buttons beside a card holding a celebration symbol. rebuild()
 * retires the old content and presents the new, so calling it after login switches layouts; the
 * constructor builds the first one. Login success and both button clicks go to the callbacks
 * passed in.
 */
#include "app/onboarding/sign_in_step.h"

#include "app/i18n/current_translations.h"
#include "app/login/login_explanation.h"
#include "app/login/login_page.h"
#include "app/onboarding/step_look.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/symbol.h"
#include "app/ui/widgets/wave_animation.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SignInStep::SignInStep(std::function<bool()> isLoggedIn, Callbacks callbacks, QWidget *parent)
    : OnboardingStep(parent), m_isLoggedIn(std::move(isLoggedIn)), m_callbacks(std::move(callbacks)),
      m_layout(new QVBoxLayout(this))
{
    // Zero margins let the content fill the step edge to edge.
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void SignInStep::rebuild()
{
    // The login state is asked anew on each rebuild, so a rebuild after a successful login shows
    // the signed-in layout.
    retire(m_content);
    m_content = m_isLoggedIn() ? buildSignedInContent() : buildSignInContent();
    present(m_layout, m_content);
}

QWidget *SignInStep::buildSignInContent()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("signedOut"));
    auto *column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignCenter);
    // Stretches above and below centre the column vertically.
    column->addStretch();
    auto *wave = new WaveAnimation(content);
    wave->setObjectName(QStringLiteral("wave"));
    column->addWidget(wave, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    QLabel *title = step_look::text(t.onboarding.getStartedWith(), 28, content, step_look::Weight::bold);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(16);
    QLabel *subtitle = step_look::text(t.onboarding.transformYourVoice(), 16, content, step_look::Weight::regular,
                                       step_look::secondaryText());
    subtitle->setAlignment(Qt::AlignHCenter);
    column->addWidget(subtitle);
    column->addSpacing(24);
    column->addWidget(new LoginExplanation(true, content));
    column->addSpacing(24);
    // The form gets the step's success callback directly; its three option flags are all off here.
    auto *login = new LoginPage(m_callbacks.onLoginSuccess, LoginPage::Options{false, false, false}, nullptr, content);
    // A fixed width stops the form from spreading across a wide window.
    login->setFixedWidth(400);
    login->setMinimumHeight(200);
    column->addWidget(login, 0, Qt::AlignHCenter);
    column->addStretch();
    return content;
}

QWidget *SignInStep::buildSignedInContent()
{
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("signedIn"));
    auto *halves = new QHBoxLayout(content);
    halves->setContentsMargins(0, 0, 0, 0);

    auto *left = new QWidget(content);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(32, 32, 32, 32);
    column->addStretch();
    column->addWidget(step_look::text(t.onboarding.congrats(), 28, left, step_look::Weight::bold));
    column->addSpacing(24);
    column->addWidget(step_look::text(t.onboarding.signedIn(), 18, left, step_look::Weight::regular, step_look::secondaryText()));
    column->addSpacing(32);
    auto *buttons = new QHBoxLayout;
    QPushButton *back = step_look::textButton(t.back(), left);
    back->setObjectName(QStringLiteral("back"));
    QPushButton *next = step_look::primaryButton(t.continueLabel(), left);
    next->setObjectName(QStringLiteral("continue"));
    // The lambdas read m_callbacks at click time rather than copying the callbacks at build time.
    connect(back, &QPushButton::clicked, this, [this] { m_callbacks.onBack(); });
    connect(next, &QPushButton::clicked, this, [this] { m_callbacks.onNext(); });
    buttons->addWidget(back);
    buttons->addSpacing(16);
    buttons->addWidget(next);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();
    // Both halves take stretch factor 1, so they split the width evenly.
    halves->addWidget(left, 1);

    auto *right = new QWidget(content);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(32, 32, 32, 32);
    QFrame *card = step_look::outlinedCard(right);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->addWidget(new Symbol(Symbol::Shape::celebration, 120, mloTheme().colors.primary, card), 0, Qt::AlignCenter);
    rightLayout->addWidget(card);
    // Same margins as the left half, so the card lines up with the text column.
    halves->addWidget(right, 1);
    return content;
}
