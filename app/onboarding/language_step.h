#pragma once

#include "app/onboarding/onboarding_step.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <functional>

class LanguageStepState;
class QHBoxLayout;

// Step 0: the interface languages in a list; a tap switches and saves at once.
class LanguageStep : public OnboardingStep
{
    Q_OBJECT

public:
    LanguageStep(std::function<void()> onNext, std::function<void()> onLanguageChanged, QWidget *parent = nullptr);

    LanguageStepState *state() const { return m_state; }
    // The list entry of a code while the list is shown.
    QWidget *entry(const QString &code) const;
    QScrollArea *list() const { return m_list; }

    void rebuild() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scrollToSelected();
    int selectedHiddenBelow() const;

    std::function<void()> m_onNext;
    LanguageStepState *m_state;
    QHBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QPointer<QScrollArea> m_list;
    QHash<QString, QPointer<QWidget>> m_entryKeys;
    // A scroll asked for before the list was on screen, done when it shows.
    bool m_scrollWhenShown = false;
};
