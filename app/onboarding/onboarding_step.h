#pragma once

#include <QLayout>
#include <QWidget>

// One step of the first-run page. The page rebuilds the shown step after a
// sign-in or a language switch; the step keeps its state and redraws its texts.
class OnboardingStep : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void rebuild() = 0;

protected:
    // Takes the old content off the screen at once but deletes it later: it
    // may hold the control whose signal led to the rebuild.
    static void retire(QWidget *content)
    {
        if (!content)
            return;
        content->hide();
        content->deleteLater();
    }

    // Shown at once in the retired content's place: a layout shows a widget
    // added to a shown parent only on the next turn, after a frame drawn
    // without it.
    static void present(QLayout *layout, QWidget *content)
    {
        layout->addWidget(content);
        content->show();
    }
};
