/*
 * Drives the three-stage set-up step (microphone, hotkey, languages) as state that the view reads
 * through getters and changes through its methods, announcing each visible change with changed().
 * The constructor relays the level check's signals and loads the language lists; start() then
 * loads the devices and the stored preset in detached tasks. Moving between stages starts and
 * stops the side work each stage needs: the level check for the microphone stage, the hotkey
 * listener for the hotkey stage. Each coroutine keeps a QPointer to itself and checks it after
 * every await, and the hotkey start uses a generation counter to tell a current answer from one
 * that was called off.
 */
#include "app/onboarding/setup/setup_step_state.h"

#include "app/audio/input_device_manager.h"
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/hotkey/global_hotkey_listener.h"
#include "app/hotkey/hotkey_storage.h"
#include "app/i18n/current_translations.h"
#include "app/modes/mode_storage.h"
#include "app/onboarding/setup/level_check.h"
#include "app/ui/widgets/keyboard/hotkey_display.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QPointer>

using platform::startDetached;

SetupStepState::Services SetupStepState::Services::shared()
{
    // Each reference binds a process-wide instance, so every state made from shared() works on the
    // same device manager, recorder and listener.
    return Services{InputDeviceManager::instance(), RecordingService::instance(), MacOSHotkeyListener::instance()};
}

SetupStepState::SetupStepState(std::function<void()> onNext, std::function<void()> onBack, Services services,
                               QObject *parent)
    : QObject(parent),
      m_onNext(std::move(onNext)),
      m_onBack(std::move(onBack)),
      m_services(services),
      m_levelCheck(new LevelCheck(services.recorder, this))
{
    // Listening starts and stops are relayed as changed(), so the view can redraw from
    // isListening(); level ticks go out on their own signal and never raise changed().
    connect(m_levelCheck, &LevelCheck::listeningChanged, this, &SetupStepState::changed);
    connect(m_levelCheck, &LevelCheck::levelChanged, this, &SetupStepState::levelChanged);
    // Loaded here rather than in start(), so languages() is usable right after construction.
    m_languages.loadAvailableLanguages();
}

SetupStepState::~SetupStepState()
{
    // The next step may already have installed its own hotkey actions.
    if (m_listenerIsOurs)
        m_services.hotkeys.stopListening();
}

void SetupStepState::start()
{
    // Both loads run detached so start() returns at once; their results reach the view through
    // changed().
    startDetached(loadDevices(), QStringLiteral("Loading input devices"));
    startDetached(loadSavedHotkeyPreset(), QStringLiteral("Loading the hotkey preset"));
    connect(&m_services.devices, &InputDeviceManager::changed, this, &SetupStepState::changed);
}

bool SetupStepState::isListening() const
{
    return m_levelCheck->isListening();
}

double SetupStepState::level() const
{
    return m_levelCheck->level();
}

QString SetupStepState::presetName(HotkeyPreset preset)
{
    return HotkeyDisplay::presetText(preset);
}

QString SetupStepState::hotkeyName() const
{
    return presetName(m_selectedPreset);
}

QString SetupStepState::getStageTitle() const
{
    switch (m_stage) {
    case SetupStage::audioDevice:
        return t.onboarding.chooseAudioDevice();
    case SetupStage::hotkey:
        return t.onboarding.testHotkey();
    case SetupStage::languages:
        break;
    }
    // The languages case falls out of the switch, so its title is also what any value outside the
    // enum gets.
    return t.onboarding.selectDefaultLangs();
}

std::optional<QString> SetupStepState::stageSubline() const
{
    switch (m_stage) {
    case SetupStage::audioDevice:
        return t.onboarding.stageSublineAudio();
    case SetupStage::hotkey:
        return t.onboarding.stageSublineHotkey();
    case SetupStage::languages:
        break;
    }
    return std::nullopt;
}

QString SetupStepState::getButtonText() const
{
    // On the hotkey stage the button asks for the selected hotkey by name until a press has been
    // seen; every other case reads Continue.
    if (m_stage == SetupStage::hotkey && !m_hotkeyPressed)
        return t.onboarding.pressHotkeyButton(hotkeyName());
    return t.continueLabel();
}

bool SetupStepState::isNextEnabled() const
{
    // Only the hotkey stage can hold the user back, and only until a press is recorded.
    return m_stage != SetupStage::hotkey || m_hotkeyPressed;
}

QList<SetupStepState::DeviceEntry> SetupStepState::deviceEntries() const
{
    // The Default entry has no id, matching shownDeviceId() returning none when nothing is
    // selected, so the view can compare ids directly.
    QList<DeviceEntry> entries{{std::nullopt, t.audio.auto_()}};
    for (const AudioDevice &device : m_services.devices.availableDevices())
        entries.append({device.id, device.label});
    return entries;
}

std::optional<QString> SetupStepState::shownDeviceId() const
{
    const std::optional<AudioDevice> selected = m_services.devices.getSelectedDevice();
    if (!selected)
        return std::nullopt;
    return selected->id;
}

// Loads the stored choice before the list, then clears the loading flag; the flag starts true, so
// the first run ends the initial loading state, and refreshDevices() sets it again before reusing
// this.
QCoro::Task<> SetupStepState::loadDevices()
{
    QPointer self(this);
    // The manager is taken by reference before any await, so later uses do not read it through
    // this.
    InputDeviceManager &devices = m_services.devices;
    auto loadChoice = devices.loadSelectedDevice();
    co_await loadChoice;
    auto refresh = devices.refreshAvailableDevices();
    co_await refresh;
    if (!self)
        co_return;
    m_isLoadingDevices = false;
    emit changed();
    // The level check runs only while the microphone stage is shown.
    if (m_stage == SetupStage::audioDevice)
        startDetached(startAudioListening(), QStringLiteral("Starting the level check"));
}

QCoro::Task<> SetupStepState::refreshDevices()
{
    m_isLoadingDevices = true;
    emit changed();
    co_await loadDevices();
}

// An id missing from the current list is ignored without saving; no id at all means Default and
// saves an empty choice.
QCoro::Task<> SetupStepState::chooseDevice(std::optional<QString> id)
{
    QPointer self(this);
    std::optional<AudioDevice> device;
    if (id) {
        for (const AudioDevice &listed : m_services.devices.availableDevices()) {
            if (listed.id == *id) {
                device = listed;
                break;
            }
        }
        if (!device)
            co_return;
    }
    auto store = m_services.devices.saveSelectedDevice(device);
    co_await store;
    if (!self)
        co_return;
    // The level check is restarted so it opens the newly saved device; startAudioListening reads
    // the selection back from the manager.
    co_await stopAudioListening();
    if (!self)
        co_return;
    co_await startAudioListening();
}

QCoro::Task<> SetupStepState::startAudioListening()
{
    auto starting = m_levelCheck->start(m_services.devices.getSelectedDevice());
    co_await starting;
}

QCoro::Task<> SetupStepState::stopAudioListening()
{
    auto stopping = m_levelCheck->stop();
    co_await stopping;
}

QCoro::Task<> SetupStepState::loadSavedHotkeyPreset()
{
    QPointer self(this);
    auto load = HotkeyStorage::loadHotkeyPreset();
    const HotkeyPreset preset = co_await load;
    if (!self)
        co_return;
    // The stored preset becomes both the selection and the working preset, so a later refused
    // choice falls back to it.
    m_selectedPreset = m_workingPreset = preset;
    emit changed();
}

QCoro::Task<> SetupStepState::choosePreset(HotkeyPreset preset)
{
    if (preset == m_selectedPreset)
        co_return;
    // Stopping bumps the generation first, so a start still waiting for the host treats its answer
    // as stale and retries with the new preset.
    stopHotkeyListening();
    m_selectedPreset = preset;
    m_hotkeyPressed = false;
    emit changed();
    co_await startHotkeyListening();
}

QCoro::Task<> SetupStepState::startHotkeyListening()
{
    // Already waiting: a second start would only repeat the same attempt.
    if (m_isWaitingForHotkey)
        co_return;
    m_isWaitingForHotkey = true;
    m_hotkeyPressed = false;
    emit changed();
    // A start still waiting for the host takes up the new choice when it returns.
    if (m_hotkeyStartRunning)
        co_return;
    m_hotkeyStartRunning = true;
    QPointer self(this);
    MacOSHotkeyListener &listener = m_services.hotkeys;
    // Example: a start for preset A reads generation 0; while the host answers, choosePreset(B)
    // bumps it to 1 and calls start again, which returns early because a start is running. A's
    // answer then fails the check, its listener is stopped, and since waiting is set again the
    // loop tries B under generation 1.
    for (;;) {
        const quint64 generation = m_hotkeyGeneration;
        const HotkeyPreset preset = m_selectedPreset;
        auto attempt = tryHotkey(preset);
        const bool started = co_await attempt;
        // A listener that did start would stay installed with nobody left to stop it; the listener
        // reference was taken before the await.
        if (!self) {
            if (started)
                listener.stopListening();
            co_return;
        }
        if (generation == m_hotkeyGeneration) {
            m_hotkeyStartRunning = false;
            if (started) {
                // From here the destructor and stopHotkeyListening treat the listener as this
                // state's to stop.
                m_listenerIsOurs = true;
                m_workingPreset = preset;
                co_return;
            }
            // Refused: waiting ends, the notice goes out and the selection falls back to the last
            // preset the host took.
            m_isWaitingForHotkey = false;
            emit failed(t.onboarding.hotkeyListenerFailed());
            co_await keepWorkingPreset();
            co_return;
        }
        // Called off, or another preset chosen, while the host answered.
        if (started)
            listener.stopListening();
        // Called off rather than replaced: nobody waits any more, so the loop ends.
        if (!m_isWaitingForHotkey) {
            m_hotkeyStartRunning = false;
            co_return;
        }
    }
}

// Saves the preset before starting the listener, so the stored choice follows each attempt; an
// exception from either is logged and returned as false, which the caller treats like a refusal.
QCoro::Task<bool> SetupStepState::tryHotkey(HotkeyPreset preset)
{
    QPointer self(this);
    MacOSHotkeyListener &listener = m_services.hotkeys;
    try {
        auto store = HotkeyStorage::saveHotkeyPreset(preset);
        co_await store;
        if (!self)
            co_return false;
        // Actions another screen left installed would take our presses.
        if (listener.isListening())
            listener.stopListening();
        // The callback captures a QPointer rather than this, so a press arriving after destruction
        // is dropped.
        auto start = listener.startListening([self] {
            if (self)
                self->onHotkeyPressed();
        });
        co_return co_await start;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error starting hotkey listener: ") + currentExceptionText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<> SetupStepState::keepWorkingPreset()
{
    // A preset the host refused would leave the system without a hotkey.
    if (m_selectedPreset == m_workingPreset) {
        emit changed();
        co_return;
    }
    QPointer self(this);
    m_selectedPreset = m_workingPreset;
    emit changed();
    try {
        // tryHotkey already stored the refused preset, so the working one is written back; a
        // failed save is only logged.
        auto store = HotkeyStorage::saveHotkeyPreset(m_selectedPreset);
        co_await store;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error restoring hotkey preset: ") + currentExceptionText(std::current_exception()));
    }
}

void SetupStepState::stopHotkeyListening()
{
    // Bumped before the ownership check, so a start still in flight is called off even though it
    // has not yet set m_listenerIsOurs.
    ++m_hotkeyGeneration;
    // A listener this state did not start is left alone.
    if (m_listenerIsOurs) {
        m_services.hotkeys.stopListening();
        m_listenerIsOurs = false;
    }
    m_isWaitingForHotkey = false;
}

void SetupStepState::onHotkeyPressed()
{
    // Presses outside a running test are ignored.
    if (!m_isWaitingForHotkey)
        return;
    m_hotkeyPressed = true;
    // The test ends on the first press; stopping here also keeps later presses from reaching this
    // state.
    stopHotkeyListening();
    emit changed();
}

void SetupStepState::toggleLanguage(const QString &code, bool select)
{
    m_languages.toggle(code, select);
    emit changed();
}

QCoro::Task<> SetupStepState::nextStage()
{
    switch (m_stage) {
    case SetupStage::audioDevice:
        m_stage = SetupStage::hotkey;
        emit changed();
        // The view switches to the hotkey stage at once while the level check stops and the test
        // starts in the background.
        startDetached(stopAudioListening(), QStringLiteral("Stopping the level check"));
        startDetached(startHotkeyListening(), QStringLiteral("Starting the hotkey test"));
        break;
    case SetupStage::hotkey: {
        // The button is disabled until a press, but a direct call is guarded too.
        if (!m_hotkeyPressed)
            co_return;
        QPointer self(this);
        auto store = HotkeyStorage::saveHotkeyPreset(m_selectedPreset);
        co_await store;
        // If the user went back during the save, the stage no longer matches and the move is
        // dropped.
        if (!self || m_stage != SetupStage::hotkey)
            co_return;
        stopHotkeyListening();
        m_stage = SetupStage::languages;
        emit changed();
        break;
    }
    case SetupStage::languages:
        co_await createModesAndFinish();
        break;
    }
}

void SetupStepState::previousStage()
{
    switch (m_stage) {
    case SetupStage::audioDevice:
        startDetached(stopAudioListening(), QStringLiteral("Stopping the level check"));
        // The level check is stopped before the step is left through onBack.
        m_onBack();
        break;
    case SetupStage::hotkey:
        stopHotkeyListening();
        m_stage = SetupStage::audioDevice;
        emit changed();
        startDetached(startAudioListening(), QStringLiteral("Starting the level check"));
        break;
    case SetupStage::languages:
        m_stage = SetupStage::hotkey;
        emit changed();
        // Restarting the test clears m_hotkeyPressed, so Next waits for a fresh press.
        startDetached(startHotkeyListening(), QStringLiteral("Starting the hotkey test"));
        break;
    }
}

QCoro::Task<> SetupStepState::createModesAndFinish()
{
    // A second click while the modes are made must not make them twice.
    if (m_finishing)
        co_return;
    // Never cleared in this code, so even after a failure onNext runs at most once.
    m_finishing = true;
    QPointer self(this);
    try {
        auto create = ModeStorage::createModesFromSelectedLanguages(m_languages.selectedLanguages());
        co_await create;
    } catch (...) {
        const QString error = currentExceptionText(std::current_exception());
        platform::debugLog(QStringLiteral("Error creating modes: ") + error);
        // The notice is raised, but the step still moves on below.
        if (self)
            emit failed(t.onboarding.createModesFailed(error));
    }
    if (self)
        m_onNext();
}
