/*
 * Shows the onboarding step for choosing the interface language: a text column with Continue and,
 * beside it, a card that holds either a scrollable list of language entries or a spinner while a
 * change is under way. LanguageStepState owns the selection; each of its changed signals rebuilds
 * the whole content, and its scroll requests bring the selected entry into view. Scrolling waits
 * on zero-delay timers and a Show filter, because entries can be measured only once they are laid
 * out and visible. A rebuild keeps the scroll position, including the target of a running
 * animation.
 */
#include "app/onboarding/language_step.h"

#include "app/i18n/current_translations.h"
#include "app/onboarding/language_entry.h"
#include "app/onboarding/language_step_state.h"
#include "app/onboarding/step_look.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/busy_ring.h"
#include "platform/detached.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

LanguageStep::LanguageStep(std::function<void()> onNext, std::function<void()> onLanguageChanged, QWidget *parent)
    : OnboardingStep(parent),
      m_onNext(std::move(onNext)),
      m_state(new LanguageStepState(std::move(onLanguageChanged), this)),
      m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_state, &LanguageStepState::changed, this, &LanguageStep::rebuild);
    connect(m_state, &LanguageStepState::scrollToSelectedRequested, this, [this] {
        // After the next frame, when the entries are laid out.
        QTimer::singleShot(0, this, &LanguageStep::scrollToSelected);
    });
    rebuild();
    // rebuild runs first, so the step has content before the language has been read.
    platform::startDetached(m_state->loadCurrentLanguage(), QStringLiteral("Loading the interface language"));
}

QWidget *LanguageStep::entry(const QString &code) const
{
    // Null for an unknown code or while the spinner shows, since the map is cleared on each
    // rebuild.
    return m_entryKeys.value(code);
}

void LanguageStep::rebuild()
{
    // A redraw (a sign-in state or texts that changed) keeps where the list
    // stood, or where it was moving to.
    int keptScroll = 0;
    if (m_list) {
        QScrollBar *bar = m_list->verticalScrollBar();
        const auto *moving = bar->findChild<QPropertyAnimation *>();
        // A running scroll animation is a child of the bar because scrollToSelected creates it
        // with the bar as parent. Its end value is kept, not the position it has reached partway.
        keptScroll = moving ? moving->endValue().toInt() : bar->value();
    }
    retire(m_content);
    m_content = new QWidget(this);
    auto *parts = new QHBoxLayout(m_content);
    parts->setContentsMargins(0, 0, 0, 0);

    auto *left = new QWidget(m_content);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(32, 32, 32, 32);
    column->addStretch();
    column->addWidget(step_look::text(t.onboarding.chooseLanguage(), 28, left, step_look::Weight::bold));
    column->addSpacing(24);
    column->addWidget(step_look::text(t.selectAppLanguage(), 18, left, step_look::Weight::regular, step_look::secondaryText()));
    column->addSpacing(32);
    QPushButton *next = step_look::primaryButton(t.continueLabel(), left);
    next->setObjectName(QStringLiteral("continue"));
    // Continue stays disabled while the language is changing.
    next->setEnabled(!m_state->isChanging());
    connect(next, &QPushButton::clicked, this, [this] { m_onNext(); });
    column->addWidget(next, 0, Qt::AlignLeft);
    column->addStretch();
    parts->addWidget(left, 4);

    auto *right = new QWidget(m_content);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(32, 32, 32, 32);
    QFrame *card = step_look::outlinedCard(right);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    m_entryKeys.clear();
    // While the language is changing, m_list becomes null, so scrollToSelected and
    // selectedHiddenBelow do nothing.
    if (m_state->isChanging()) {
        auto *spinner = new BusyRing(32, 3, mloTheme().colors.primary, card);
        spinner->setObjectName(QStringLiteral("spinner"));
        cardLayout->addWidget(spinner, 0, Qt::AlignCenter);
        m_list = nullptr;
    } else {
        m_list = new QScrollArea(card);
        m_list->installEventFilter(this);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setWidgetResizable(true);
        auto *entries = new LanguageList(t.onboarding.chooseLanguage(), m_list);
        auto *entriesColumn = new QVBoxLayout(entries);
        entriesColumn->setContentsMargins(0, 0, 0, 0);
        entriesColumn->setSpacing(8);
        for (const languages::LanguageEntry &language : LanguageStepState::shownEntries()) {
            const QString code = language.code;
            // Each entry captures its own code by value; a tap starts the change in the background
            // instead of waiting inside the click handler.
            auto *item = new LanguageEntry(language.name, m_state->selectedLanguage() == code, [this, code] {
                platform::startDetached(m_state->changeLanguage(code), QStringLiteral("Changing the interface language"));
            }, entries);
            m_entryKeys.insert(code, item);
            entriesColumn->addWidget(item);
        }
        entriesColumn->addStretch();
        m_list->setWidget(entries);
        cardLayout->addWidget(m_list);
        // Restores the old position one frame later. Posted layout requests are flushed first so
        // the new list has its height, then the bar is set and the selected entry is checked. With
        // a kept value of 0, the fresh list already starts at the top.
        if (keptScroll > 0) {
            QTimer::singleShot(0, m_list, [this, keptScroll] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                m_list->verticalScrollBar()->setValue(keptScroll);
                scrollToSelected();
            });
        }
    }
    rightLayout->addWidget(card);
    parts->addWidget(right, 6);
    present(m_layout, m_content);
}

bool LanguageStep::eventFilter(QObject *watched, QEvent *event)
{
    // Fires only when a scroll was put off while the list was hidden, and again one frame later so
    // the shown list has its geometry.
    if (watched == m_list.data() && event->type() == QEvent::Show && m_scrollWhenShown)
        QTimer::singleShot(0, this, &LanguageStep::scrollToSelected);
    return OnboardingStep::eventFilter(watched, event);
}

void LanguageStep::scrollToSelected()
{
    // Nothing to do with no selection or with no list, which is the case while the spinner shows.
    if (!m_state->selectedLanguage() || !m_list)
        return;
    // The language is often read before the step is on screen: until then
    // the entries have no place to measure.
    if (!m_list->isVisible()) {
        m_scrollWhenShown = true;
        return;
    }
    m_scrollWhenShown = false;
    // The list may have just been rebuilt: lay it out before measuring.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int missing = selectedHiddenBelow();
    // Zero or less means the entry is already fully visible or lies above the view: this never
    // scrolls upward.
    if (missing <= 0)
        return;
    QScrollBar *bar = m_list->verticalScrollBar();
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(bar->value());
    // With the bar at 100, a viewport 300 high and the entry's lower edge at 520, missing is 120
    // and the end value is 220, clamped to the bar's maximum.
    animation->setEndValue(qMin(bar->maximum(), bar->value() + missing));
    // A fresh list's entries can still grow to their final size meanwhile:
    // what the move fell short by is made up at its end.
    connect(animation, &QPropertyAnimation::finished, this, [this] {
        if (const int left = selectedHiddenBelow(); left > 0)
            m_list->verticalScrollBar()->setValue(m_list->verticalScrollBar()->value() + left);
    });
    // The animation frees itself when it stops; until then it stays a child of the bar, where
    // rebuild looks for it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// How far the selected entry's lower edge lies below the visible area:
// scrolled forward only, just far enough for the edges to meet.
int LanguageStep::selectedHiddenBelow() const
{
    const std::optional<QString> &selected = m_state->selectedLanguage();
    QWidget *item = selected && m_list ? m_entryKeys.value(*selected) : nullptr;
    if (!item)
        return 0;
    // bottom() is the last pixel row, so +1 gives the lower edge. The geometry is relative to the
    // list's content widget, which is on the same scale as the scroll bar's value.
    const int bottom = item->geometry().bottom() + 1;
    return bottom - (m_list->verticalScrollBar()->value() + m_list->viewport()->height());
}
