#pragma once

#include <QWidget>

// One step of the first-run page. The page rebuilds the shown step after a
// sign-in or a language switch; the step keeps its state and redraws its texts.
class OnboardingStep : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void rebuild() = 0;
};
