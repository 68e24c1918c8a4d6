#pragma once

#include "app/modes/mode.h"
#include "platform/value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSize>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PickerReadySignal;
class RecordingFormState;

namespace platform {
class Clock;
class ScreenInfo;
}

// The main window's side of the mode picker: keeps the hidden picker window,
// shows it with the modes on a long press, moves its selection on short presses,
// and makes the chosen mode the active one. The picker is an extra window; it is
// reached only through calls on its channel.
class ModePickerControl : public QObject
{
    Q_OBJECT

public:
    // What the picker needs of the recording window controller.
    struct Controller
    {
        std::function<QCoro::Task<>()> showRecordingWindow;
        std::function<RecordingFormState *()> form;
    };

    ModePickerControl(Controller controller, platform::Clock &clock, QObject *parent = nullptr);
    ~ModePickerControl() override;

    static QSize computePickerWindowSize(int count, const platform::ScreenInfo &screens);

    // Creates the hidden picker window; a creation already under way is joined,
    // never doubled.
    QCoro::Task<> preLaunchModePicker();
    // The long press once dialogs and settings are out of the way: shows the
    // modes, or, when no picker can be shown, the recording window.
    QCoro::Task<> showModePicker();
    void cyclePickerMode();
    QCoro::Task<> selectModeAndHide(std::optional<qint64> index = std::nullopt);
    void startPickerInactivityTimer(bool initial = false);
    void cancelPickerTimer();
    void closePickerIfOpen();

    // The picker's reports.
    void onPickerReady();
    void updatePickerIndex(qint64 index);
    void selectPickerModeAndHide(qint64 index);
    void dismissPicker();

    bool isPickerOpen() const { return m_isPickerOpen; }
    bool isTimerRunning() const { return m_timerRunning; }
    std::optional<qint64> pickerWindowId() const { return m_pickerWindowId; }
    qint64 pickerIndex() const { return m_pickerIndex; }
    const QList<Mode> &pickerModes() const { return m_pickerModes; }
    // What the picker is shown with: the modes, the selection, the window's
    // size and the stored hotkey's keys as pressed here ("Super+Ctrl").
    QCoro::Task<platform::ValueMap> showArguments();

signals:
    // The picker was shown or hidden: while it shows, Esc is the picker's.
    void pickerOpenChanged(bool open);
    void preLaunchFinished();

private:
    QCoro::Task<> createPickerWindow();
    QCoro::Task<> waitUntilReady();
    QCoro::Task<> sendShowPicker(platform::ValueMap arguments);
    // Shows the picker in its window (made first when asked); false, logged
    // under `failurePrefix`, when that fails.
    QCoro::Task<bool> showInWindow(platform::ValueMap arguments, bool createFirst, QString failurePrefix);
    void dropPickerWindow();
    QCoro::Task<> runInactivityTimer(quint64 generation, std::chrono::milliseconds duration);
    void setPickerOpen(bool open);
    void send(const QString &method, platform::Value arguments, const QString &failurePrefix);

    Controller m_controller;
    platform::Clock &m_clock;
    std::optional<qint64> m_pickerWindowId;
    bool m_isPickerOpen = false;
    bool m_preLaunching = false;
    std::shared_ptr<PickerReadySignal> m_pickerReady;
    bool m_timerRunning = false;
    quint64 m_timerGeneration = 0;
    qint64 m_pickerIndex = 0;
    QList<Mode> m_pickerModes;
};
