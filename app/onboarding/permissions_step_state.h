#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Completer;

namespace platform {
class Clock;
}

enum class PermissionStage { microphone, accessibility, completed };

// The permissions step: microphone first, then accessibility, each asked for
// by the main button and then watched once a second for at most 30 s. The
// stage only moves forward; at most one poll runs at a time.
class PermissionsStepState : public QObject
{
    Q_OBJECT

public:
    using Check = std::function<QCoro::Task<bool>()>;
    using Request = std::function<QCoro::Task<>()>;

    // What the step asks of the system; defaults open the capture device and
    // ask the host.
    struct Probes
    {
        Request openMicrophone;
        Check hasAccessibility;
        Check requestAccessibility;
    };
    static Probes systemProbes();

    static constexpr int pollIntervalMs = 1000;
    static constexpr int pollLimitMs = 30000;

    explicit PermissionsStepState(platform::Clock &clock, Probes probes = systemProbes(), QObject *parent = nullptr);

    PermissionStage currentStage() const { return m_stage; }
    bool microphoneGranted() const { return m_microphoneGranted; }
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    bool requesting() const { return m_requesting; }
    bool pollRunning() const { return m_activePoll != 0; }

    QString getInstructionText() const;
    QString mainButtonLabel() const;
    bool mainButtonEnabled() const;

    // The main button in the stages microphone and accessibility.
    QCoro::Task<> requestMicrophonePermission();
    QCoro::Task<> requestAccessibilityPermission();
    QCoro::Task<bool> checkMicrophonePermission();

signals:
    void changed();

private:
    QCoro::Task<> openMicrophone();
    void startPermissionCheck(PermissionStage stage);
    QCoro::Task<> runPoll(int poll, PermissionStage stage);
    QCoro::Task<> runTimeLimit(int poll);
    QCoro::Task<> tick(int poll, PermissionStage stage);
    QCoro::Task<bool> accessibilityFound();
    void grant(PermissionStage stage);
    void endPoll(int poll);
    void setRequesting(bool requesting);

    platform::Clock &m_clock;
    Probes m_probes;
    PermissionStage m_stage = PermissionStage::microphone;
    bool m_microphoneGranted = false;
    bool m_accessibilityGranted = false;
    bool m_requesting = false;
    int m_activePoll = 0;
    int m_pollCounter = 0;
    // The opening of the microphone under way, which later checks wait for.
    std::shared_ptr<Completer> m_microphoneOpening;
};
