#pragma once

#include "app/dictation/confirm_dialogs.h"
#include "app/dictation/recording_form.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QStackedLayout;
class QToolButton;
class RecordingWindowState;
class SettingsPage;
namespace platform {
class WindowControl;
}

// The main window's screen once onboarding is done: a title bar with the
// settings button and a rounded body with the spinner, the recording panel or
// the login screen; or the settings view in the whole window. Both bars drag
// the frameless window.
class RecordingWindow : public QWidget
{
    Q_OBJECT

public:
    // Without `dialogs`, message boxes over this window ask the questions.
    explicit RecordingWindow(platform::WindowControl *window, std::unique_ptr<ConfirmDialogs> dialogs = nullptr,
                             QWidget *parent = nullptr);
    ~RecordingWindow() override;

    RecordingWindowState &state() const { return *m_state; }
    RecordingForm *form() const { return m_form; }
    QWidget *currentBody() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void rebuild();
    void setRecordingForm(bool present);
    void setLoginPage(bool present);
    void setSettingsView(bool present);

    platform::WindowControl *m_window;
    RecordingWindowState *m_state;
    QStackedLayout *m_roles;
    QWidget *m_framed;
    QToolButton *m_settingsButton;
    QStackedLayout *m_body;
    QWidget *m_spinnerPage;
    QLabel *m_keyringPage;
    QPointer<QWidget> m_loginPage;
    QLabel *m_noTrayNotice;
    QPointer<SettingsPage> m_settingsPage;
    QPointer<RecordingForm> m_form;
};
