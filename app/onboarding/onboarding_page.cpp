/*
 * Builds the first-run page: a progress row of step cells with chevrons between them, above a
 * shadowed card that holds the current step widget. OnboardingPageState drives it. Its changed
 * signal redraws the row and lets the shown step redraw its texts, while stepChanged replaces the
 * step widget. buildStepContent makes that widget by switching on currentStep and wiring each
 * step's next and back to the state. The state's start actions wait one event-loop turn so the
 * page is already placed in its window.
 */
#include "app/onboarding/onboarding_page.h"

#include "app/account/auth_token_manager.h"
#include "app/onboarding/language_step.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/onboarding/permissions_step.h"
#include "app/onboarding/setup/setup_step.h"
#include "app/onboarding/sign_in_step.h"
#include "app/onboarding/step_look.h"
#include "app/onboarding/try_it/try_it_step.h"
#include "app/startup/app_state.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/symbol.h"
#include "platform/detached.h"
#include "platform/window_control_widget.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Bar and label colour of steps before the current one.
const QColor doneColor = QColor::fromRgba(0xFF61D7E2);
// Also the chevron colour after a step that is still in the future.
const QColor futureBar = QColor::fromRgba(0xFFE0E0E0);
const QColor futureLabel = QColor::fromRgba(0xFF9E9E9E);

}

// Delegates with a state made from the completion callback, no window yet (one is filled in before
// start), the logged-in flag and the token check.
OnboardingPage::OnboardingPage(std::function<void()> onComplete, QWidget *parent)
    : OnboardingPage(new OnboardingPageState(std::move(onComplete), nullptr, AppState::isLoggedIn,
                                             AuthTokenManager::hasValidAccessToken),
                     parent)
{
}

OnboardingPage::OnboardingPage(OnboardingPageState *state, QWidget *parent)
    : QWidget(parent), m_state(state), m_row(new QHBoxLayout), m_cardLayout(nullptr)
{
    setObjectName(QStringLiteral("OnboardingPage"));
    // The page owns the state, so the state, and the queued start below that uses it as context,
    // end with the page.
    m_state->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(0);
    m_row->setContentsMargins(32, 24, 32, 24);
    m_row->setSpacing(8);
    column->addLayout(m_row);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("stepCard"));
    card->setStyleSheet(QStringLiteral("#stepCard { background: %1; border-radius: 16px; }").arg(mloTheme().colors.surface.name()));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.1f));
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 4);
    card->setGraphicsEffect(shadow);
    m_cardLayout = new QVBoxLayout(card);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    auto *cardMargins = new QVBoxLayout;
    cardMargins->setContentsMargins(24, 8, 24, 24);
    cardMargins->addWidget(card);
    column->addLayout(cardMargins, 1);

    connect(m_state, &OnboardingPageState::changed, this, &OnboardingPage::rebuild);
    connect(m_state, &OnboardingPageState::stepChanged, this, &OnboardingPage::showStep);
    connect(m_state, &OnboardingPageState::windowTitleChosen, this, [this](const QString &title) { window()->setWindowTitle(title); });
    // The row and the first step are built right away, before the state's start actions run.
    showStep();
    // Once placed in its window, which the set-up needs.
    QTimer::singleShot(0, m_state, [this] {
        // A window already given to the state through the second constructor is kept; otherwise
        // the page's own top-level window is wrapped.
        if (!m_state->window())
            m_state->setWindow(platform::WidgetWindowControl::of(window()));
        m_state->start();
    });
}

QCoro::Task<> OnboardingPage::completeOnboarding()
{
    return m_state->completeOnboarding();
}

void OnboardingPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The gradient runs in the painted rectangle's own coordinates.
    painter.fillRect(rect(), backgroundGradient());
}

void OnboardingPage::rebuild()
{
    buildProgressIndicator();
    // Keeps the shown step and its state and only asks it to redraw, unlike showStep, which
    // replaces it.
    if (m_step)
        m_step->rebuild();
}

void OnboardingPage::showStep()
{
    buildProgressIndicator();
    // The old step goes with its state: timers, polls and listeners end with
    // it. Later, as its own button may have led here.
    if (m_step) {
        m_step->hide();
        m_step->deleteLater();
    }
    m_step = buildStepContent();
    m_cardLayout->addWidget(m_step);
    // Now rather than on the layout's next turn: no frame with an empty card.
    m_step->show();
}

void OnboardingPage::buildProgressIndicator()
{
    // Empties the row by deleting each cell and chevron widget along with its layout item, since
    // every call creates them anew.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ColorScheme &c = mloTheme().colors;
    const QStringList titles = OnboardingPageState::stepTitles();
    for (int index = 0; index < titles.size(); ++index) {
        const OnboardingPageState::StepLook look = m_state->lookOf(index);
        QColor bar = futureBar;
        QColor label = futureLabel;
        // With step 2 shown, for example, indices 0 and 1 look done, 2 is current, and 3 and 4 are
        // future.
        if (look == OnboardingPageState::StepLook::current)
            bar = label = ThemeColors::purple;
        else if (look == OnboardingPageState::StepLook::done)
            bar = label = doneColor;
        auto *cell = new QWidget(this);
        cell->setObjectName(QStringLiteral("stepCell%1").arg(index));
        auto *cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(8);
        auto *barLine = new QFrame(cell);
        barLine->setObjectName(QStringLiteral("bar"));
        barLine->setFixedHeight(2);
        barLine->setStyleSheet(QStringLiteral("background: %1;").arg(bar.name()));
        cellColumn->addWidget(barLine);
        QLabel *text = step_look::text(titles[index], 12, cell,
                                       look == OnboardingPageState::StepLook::current ? step_look::Weight::bold
                                                                                      : step_look::Weight::regular,
                                       label);
        text->setObjectName(QStringLiteral("label"));
        text->setAlignment(Qt::AlignHCenter);
        cellColumn->addWidget(text);
        m_row->addWidget(cell, 1);
        // Chevrons go only between cells, so five titles give four chevrons. Each takes the
        // primary colour unless the step before it is still future.
        if (index + 1 < titles.size()) {
            const QColor chevron = look == OnboardingPageState::StepLook::future ? futureBar : c.primary;
            auto *mark = new Symbol(Symbol::Shape::chevronRight, 16, chevron, this);
            mark->setObjectName(QStringLiteral("chevron%1").arg(index));
            m_row->addWidget(mark, 0, Qt::AlignVCenter);
        }
    }
}

OnboardingStep *OnboardingPage::buildStepContent()
{
    OnboardingPageState *state = m_state;
    // The lambdas capture the state pointer rather than the page.
    const auto next = [state] { state->nextStep(); };
    const auto back = [state] { state->previousStep(); };
    switch (state->currentStep()) {
    case 0:
        // The language step's change callback rebuilds the whole page, so the row titles, read
        // from the catalogue at each call, follow the new language.
        return new LanguageStep(next, [this] { rebuild(); }, this);
    case 1:
        // The sign-in step reads the logged-in flag through a callback, so it sees updates from
        // the start-up check or from onLoginSuccess.
        return new SignInStep([state] { return state->isLoggedIn(); },
                              SignInStep::Callbacks{[state] { state->onLoginSuccess(); }, next, back}, this);
    case 2:
        return new PermissionsStep(next, back, this);
    case 3:
        return new SetupStep(next, back, this);
    default:
        // The state never goes past the last step.
        return new TryItStep([state] {
            // Completion runs detached. completeOnboarding logs its own failure, and in that case
            // the step stays shown.
            platform::startDetached(state->completeOnboarding(), QStringLiteral("Completing onboarding"));
        }, back, this);
    }
}
