#pragma once

#include "platform/method_channel.h"
#include "platform/value.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {
class Clock;
class FocusReturn;
class WindowControl;
}

// The mode picker window's state: the modes the main window sent last, the
// selection, and the countdown that chooses the selected mode by itself. It
// keeps nothing of its own between shows and never reads the mode store; every
// change is reported to the main window, which decides.
class ModePickerPageState : public QObject
{
    Q_OBJECT

public:
    // A call on the main window's "app/main_handler" channel.
    using MainHandlerCall = std::function<QCoro::Task<platform::Value>(QString method, platform::Value arguments)>;

    static constexpr double initialCountdownSeconds = 5.0;
    static constexpr double selectionCountdownSeconds = 3.0;

    ModePickerPageState(MainHandlerCall call, platform::WindowControl *window, platform::Clock &clock,
                        std::unique_ptr<platform::FocusReturn> focusReturn, QObject *parent = nullptr);
    ~ModePickerPageState() override;

    // Serves the picker's channel on its engine, then tells the main window
    // that the picker is ready.
    void start(platform::BinaryMessenger &messenger);
    void dispose();

    QCoro::Task<platform::Value> handleMethodCallback(platform::MethodCall call);
    // Throws for a malformed mode entry: the main window takes the picker for dead.
    QCoro::Task<> applyShowData(platform::ValueMap data);

    void startCountdown(bool initial = false);
    void stopCountdown();
    void onModeTapped(qint64 index);
    void moveSelection(int delta);
    void onEscPressed();
    // Esc, Enter, keypad Enter and the up and down arrows; false for any other key.
    bool handleKey(int key);

    const QStringList &modes() const { return m_modes; }
    qint64 selectedIndex() const { return m_selectedIndex; }
    const QString &hotkeyDisplayName() const { return m_hotkeyDisplayName; }
    double countdownTotal() const { return m_countdownTotal; }
    double countdownRemaining() const { return m_countdownTicksLeft * tickSeconds; }
    bool isCountdownRunning() const { return m_countdownRunning; }

signals:
    void changed();
    void countdownTicked();
    // The selected row should come into view.
    void scrollToSelected();
    // The window was shown: the screen takes the keyboard focus once drawn.
    void shown();

private:
    static constexpr double tickSeconds = 0.05;

    QCoro::Task<> runCountdown(quint64 generation);
    void hideWindow();
    void tell(const QString &method, platform::Value arguments = {});

    MainHandlerCall m_call;
    QPointer<platform::WindowControl> m_window;
    platform::Clock &m_clock;
    std::unique_ptr<platform::FocusReturn> m_focusReturn;
    QPointer<platform::BinaryMessenger> m_messenger;

    QStringList m_modes;
    qint64 m_selectedIndex = 0;
    QString m_hotkeyDisplayName;
    double m_countdownTotal = initialCountdownSeconds;
    int m_countdownTicksLeft = int(initialCountdownSeconds / tickSeconds);
    bool m_countdownRunning = false;
    quint64 m_countdownGeneration = 0;
};
