#include "app/onboarding/permissions_step_state.h"

#include "app/i18n/current_translations.h"
#include "app/onboarding/accessibility_helper.h"
#include "app/onboarding/microphone_check.h"
#include "app/support/completer.h"
#include "app/support/preference_keys.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/preferences.h"

#include <QPointer>

PermissionsStepState::Probes PermissionsStepState::systemProbes()
{
    return Probes{openDefaultMicrophoneOnce, AccessibilityHelper::hasAccessibilityPermissions,
                  AccessibilityHelper::requestAccessibilityPermissions};
}

PermissionsStepState::PermissionsStepState(platform::Clock &clock, Probes probes, QObject *parent)
    : QObject(parent), m_clock(clock), m_probes(std::move(probes))
{
}

QString PermissionsStepState::getInstructionText() const
{
    // The macOS texts speak of a system dialog and the Accessibility list;
    // Linux has neither, so its own texts say what is checked and what to do.
    switch (m_stage) {
    case PermissionStage::microphone:
        return t.onboarding.microphoneAccessInstructionsLinux();
    case PermissionStage::accessibility:
        return t.onboarding.accessibilityPermissionInstructionsLinux();
    case PermissionStage::completed:
        break;
    }
    return t.onboarding.permissionsGranted();
}

QString PermissionsStepState::mainButtonLabel() const
{
    if (m_requesting && m_stage != PermissionStage::completed)
        return t.checking();
    return t.continueLabel();
}

bool PermissionsStepState::mainButtonEnabled() const
{
    return !m_requesting || m_stage == PermissionStage::completed;
}

QCoro::Task<> PermissionsStepState::requestMicrophonePermission()
{
    QPointer self(this);
    setRequesting(true);
    try {
        auto open = openMicrophone();
        co_await open;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error requesting microphone permission: ")
                           + currentExceptionText(std::current_exception()));
    }
    if (self)
        startPermissionCheck(PermissionStage::microphone);
}

QCoro::Task<> PermissionsStepState::requestAccessibilityPermission()
{
    QPointer self(this);
    setRequesting(true);
    auto request = m_probes.requestAccessibility();
    const bool trusted = co_await request;
    if (!self)
        co_return;
    if (trusted)
        grant(PermissionStage::accessibility);
    else
        startPermissionCheck(PermissionStage::accessibility);
}

QCoro::Task<bool> PermissionsStepState::checkMicrophonePermission()
{
    try {
        auto open = openMicrophone();
        co_await open;
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> PermissionsStepState::openMicrophone()
{
    // Starting the capture again would end the start still under way, and on a
    // server slow to begin a stream every check would end the one before: a
    // check that comes meanwhile takes the answer of the one under way.
    if (const std::shared_ptr<Completer> opening = m_microphoneOpening) {
        auto answer = opening->wait();
        co_await answer;
        co_return;
    }
    QPointer self(this);
    const auto opening = std::make_shared<Completer>();
    m_microphoneOpening = opening;
    std::exception_ptr failure;
    try {
        auto open = m_probes.openMicrophone();
        co_await open;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_microphoneOpening == opening)
        m_microphoneOpening.reset();
    if (failure) {
        opening->fail(failure);
        std::rethrow_exception(failure);
    }
    opening->complete();
}

void PermissionsStepState::startPermissionCheck(PermissionStage stage)
{
    const int poll = ++m_pollCounter;
    m_activePoll = poll;
    platform::startDetached(runPoll(poll, stage), QStringLiteral("Permission poll"));
    platform::startDetached(runTimeLimit(poll), QStringLiteral("Permission poll limit"));
}

QCoro::Task<> PermissionsStepState::runPoll(int poll, PermissionStage stage)
{
    QPointer self(this);
    platform::Clock &clock = m_clock;
    for (;;) {
        auto interval = clock.sleep(std::chrono::milliseconds(pollIntervalMs));
        co_await interval;
        if (!self || m_activePoll != poll)
            co_return;
        // Ticks do not wait for each other: a slow check overlaps the next tick.
        platform::startDetached(tick(poll, stage), QStringLiteral("Permission check"));
    }
}

QCoro::Task<> PermissionsStepState::runTimeLimit(int poll)
{
    QPointer self(this);
    auto limit = m_clock.sleep(std::chrono::milliseconds(pollLimitMs));
    co_await limit;
    if (!self || m_activePoll != poll)
        co_return;
    m_activePoll = 0;
    setRequesting(false);
}

QCoro::Task<> PermissionsStepState::tick(int poll, PermissionStage stage)
{
    QPointer self(this);
    bool found = false;
    if (stage == PermissionStage::microphone) {
        auto check = checkMicrophonePermission();
        found = co_await check;
    } else {
        auto check = accessibilityFound();
        found = co_await check;
    }
    if (!self || !found)
        co_return;
    grant(stage);
    endPoll(poll);
}

QCoro::Task<bool> PermissionsStepState::accessibilityFound()
{
    auto has = m_probes.hasAccessibility();
    const bool held = co_await has;
    if (held)
        co_return true;
    try {
        // The host writes the "don't show again" choice straight into the store.
        platform::Preferences &store = platform::Preferences::instance();
        auto reload = store.reload();
        co_await reload;
        auto read = store.getBool(prefkeys::accessibilityPermissionDialogDontShow.key());
        const std::optional<bool> dontShow = co_await read;
        co_return dontShow.value_or(false);
    } catch (...) {
        co_return false;
    }
}

void PermissionsStepState::grant(PermissionStage stage)
{
    const PermissionStage next = stage == PermissionStage::microphone ? PermissionStage::accessibility : PermissionStage::completed;
    // Checks that shared one answer each bring it, a turn apart; by then the
    // next stage's request may be under way, and a repeated grant must neither
    // move the stage back nor end that request.
    if (m_stage >= next)
        return;
    if (stage == PermissionStage::microphone)
        m_microphoneGranted = true;
    else
        m_accessibilityGranted = true;
    m_stage = next;
    m_requesting = false;
    emit changed();
}

void PermissionsStepState::endPoll(int poll)
{
    if (m_activePoll == poll)
        m_activePoll = 0;
}

void PermissionsStepState::setRequesting(bool requesting)
{
    m_requesting = requesting;
    emit changed();
}
