#pragma once

#include "app/audio/audio_device.h"
#include "app/hotkey/hotkey_presets.h"
#include "app/onboarding/setup/language_selection.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class InputDeviceManager;
class LevelCheck;
class MacOSHotkeyListener;
class RecordingService;

enum class SetupStage { audioDevice, hotkey, languages };

// The set-up step: microphone with its live level, then the hotkey proven by a
// press, then the dictation languages, which become modes when the step ends.
// Device and hotkey choices are stored the moment they are made.
class SetupStepState : public QObject
{
    Q_OBJECT

public:
    // The shared single instances the step works on.
    struct Services
    {
        InputDeviceManager &devices;
        RecordingService &recorder;
        MacOSHotkeyListener &hotkeys;
        static Services shared();
    };

    struct DeviceEntry
    {
        // None: "Default", the system's default input.
        std::optional<QString> id;
        QString label;
    };

    SetupStepState(std::function<void()> onNext, std::function<void()> onBack, Services services,
                   QObject *parent = nullptr);
    // Ends the level check and the hotkey test that this step started.
    ~SetupStepState() override;

    // The start actions: devices, stored preset, device notifications. The
    // language lists are ready from construction.
    void start();

    SetupStage stage() const { return m_stage; }
    bool isLoadingDevices() const { return m_isLoadingDevices; }
    bool isListening() const;
    double level() const;
    bool isWaitingForHotkey() const { return m_isWaitingForHotkey; }
    bool hotkeyPressed() const { return m_hotkeyPressed; }
    HotkeyPreset selectedPreset() const { return m_selectedPreset; }
    const LanguageSelection &languages() const { return m_languages; }

    // The selected preset's keys as pressed here ("Super+Ctrl").
    QString hotkeyName() const;
    static QString presetName(HotkeyPreset preset);

    QString getStageTitle() const;
    // The line after the product name; none on the languages stage.
    std::optional<QString> stageSubline() const;
    QString getButtonText() const;
    bool isNextEnabled() const;

    // "Default" first, then every listed device in list order.
    QList<DeviceEntry> deviceEntries() const;
    // The entry shown as chosen; none is "Default".
    std::optional<QString> shownDeviceId() const;

    QCoro::Task<> chooseDevice(std::optional<QString> id);
    QCoro::Task<> refreshDevices();
    // Choosing the preset already selected does nothing.
    QCoro::Task<> choosePreset(HotkeyPreset preset);
    void toggleLanguage(const QString &code, bool select);

    QCoro::Task<> nextStage();
    void previousStage();

signals:
    void changed();
    void levelChanged(double level);
    // A failure for the red notice at the bottom of the window.
    void failed(const QString &text);

private:
    QCoro::Task<> loadDevices();
    QCoro::Task<> loadSavedHotkeyPreset();
    QCoro::Task<> startAudioListening();
    QCoro::Task<> stopAudioListening();
    QCoro::Task<> startHotkeyListening();
    void stopHotkeyListening();
    QCoro::Task<bool> tryHotkey(HotkeyPreset preset);
    QCoro::Task<> keepWorkingPreset();
    void onHotkeyPressed();
    QCoro::Task<> createModesAndFinish();

    std::function<void()> m_onNext;
    std::function<void()> m_onBack;
    Services m_services;
    LevelCheck *m_levelCheck;
    SetupStage m_stage = SetupStage::audioDevice;
    bool m_isLoadingDevices = true;
    bool m_isWaitingForHotkey = false;
    bool m_hotkeyPressed = false;
    HotkeyPreset m_selectedPreset = constants::defaultHotkeyPreset;
    // The last preset the host took: kept when it refuses a new one.
    HotkeyPreset m_workingPreset = constants::defaultHotkeyPreset;
    // Moves on every stop and stage change, so a start that completes late
    // knows it was called off.
    quint64 m_hotkeyGeneration = 0;
    bool m_hotkeyStartRunning = false;
    bool m_listenerIsOurs = false;
    bool m_finishing = false;
    LanguageSelection m_languages;
};
