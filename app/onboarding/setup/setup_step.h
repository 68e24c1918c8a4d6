#pragma once

#include "app/onboarding/onboarding_step.h"

#include <QPointer>
#include <functional>

class QHBoxLayout;
class QScrollArea;
class SetupStepState;
class WaveAudioVisualizer;

// Step 3: microphone, hotkey and dictation languages, one stage at a time;
// the controls on the left, the stage's picture in a card on the right.
class SetupStep : public OnboardingStep
{
    Q_OBJECT

public:
    SetupStep(std::function<void()> onNext, std::function<void()> onBack, QWidget *parent = nullptr);
    // For tests: a state over the test's services.
    explicit SetupStep(SetupStepState *state, QWidget *parent = nullptr);

    SetupStepState *state() const { return m_state; }

    void rebuild() override;

private:
    QWidget *buildLeftColumn(QWidget *parent);
    QWidget *buildDescription(QWidget *parent);
    QWidget *buildAudioDeviceSelector(QWidget *parent);
    QWidget *buildHotkeyTester(QWidget *parent);
    QWidget *buildLanguageSelector(QWidget *parent);
    QWidget *buildRightColumn(QWidget *parent);
    QWidget *buildAudioVisualizer(QWidget *parent);
    QWidget *buildHotkeyVisual(QWidget *parent);
    QWidget *buildLanguageVisual(QWidget *parent);
    void showNotice(const QString &text);

    SetupStepState *m_state;
    QHBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QPointer<WaveAudioVisualizer> m_visualizer;
    // The language chips' scroll position, kept across rebuilds.
    QPointer<QScrollArea> m_languageList;
    int m_languageScroll = 0;
};
