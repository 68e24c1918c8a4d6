/*
 * A placeholder step that shows the screen's name with Back and Continue buttons, each added only
 * when its callback is set. Every rebuild hides the old content, schedules it for deletion and
 * builds new content into the vertical layout made in the constructor. Because the button labels
 * are read from the translations on each rebuild, a language switch updates them.
 */
#include "app/onboarding/pending_step.h"

#include "app/i18n/current_translations.h"
#include "app/onboarding/step_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PendingStep::PendingStep(const QString &screenName, std::function<void()> onNext, std::function<void()> onBack, QWidget *parent)
    : OnboardingStep(parent), m_screenName(screenName), m_onNext(std::move(onNext)), m_onBack(std::move(onBack))
{
    setObjectName(screenName);
    // The layout is installed on the widget here and reached later through layout().
    new QVBoxLayout(this);
    rebuild();
}

void PendingStep::rebuild()
{
    // The old content is hidden now but deleted later, since the button whose click led here may
    // belong to it.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->addStretch();
    QLabel *name = step_look::text(m_screenName, 16, m_content);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // An empty callback means no button at all, not a disabled one.
    if (m_onBack) {
        QPushButton *back = step_look::textButton(t.back(), m_content);
        back->setObjectName(QStringLiteral("back"));
        connect(back, &QPushButton::clicked, this, [this] { m_onBack(); });
        buttons->addWidget(back);
    }
    if (m_onNext) {
        QPushButton *next = step_look::primaryButton(t.continueLabel(), m_content);
        next->setObjectName(QStringLiteral("continue"));
        connect(next, &QPushButton::clicked, this, [this] { m_onNext(); });
        buttons->addWidget(next);
    }
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();
    layout()->addWidget(m_content);
}
