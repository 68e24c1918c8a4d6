#pragma once

#include "app/dictation/recording_form_state.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class AmplitudeVisualizer;
class BusyRing;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
namespace platform {
class WindowControl;
}

// The recording panel: the time line, the level meter or the text, error or
// progress, and the bottom bar with the mode menu and the two buttons. It draws
// its state and forwards clicks; the rules are in RecordingFormState.
class RecordingForm : public QWidget
{
    Q_OBJECT

public:
    RecordingForm(platform::WindowControl *window, QWidget *parent = nullptr);
    ~RecordingForm() override;

    RecordingFormState &state() const { return *m_state; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The text box and the level meter: 100 high whatever else is shown.
    static constexpr int middleHeight = 100;

    void redraw();
    void redrawModeMenu();
    void showNotice(const QString &text, int durationMs, RecordingFormState::NoticeOutcome outcome);
    void placeTimeLine();

    RecordingFormState *m_state;
    bool m_firstFrameDrawn = false;

    QLabel *m_timeLine;
    QStackedLayout *m_middle;
    QWidget *m_textPage;
    QPlainTextEdit *m_text;
    QToolButton *m_copyButton;
    QWidget *m_errorPage;
    QLabel *m_errorIcon;
    QLabel *m_errorText;
    QPushButton *m_retryButton;
    QWidget *m_transcribingPage;
    AmplitudeVisualizer *m_meter;
    QComboBox *m_modeMenu;
    BusyRing *m_modeSpinner;
    QPushButton *m_startButton;
    QPushButton *m_stopButton;
    QPushButton *m_escButton;
    QLabel *m_notice;
    quint64 m_noticeGeneration = 0;
    QStringList m_shownModes;
};
