#pragma once

#include "app/audio/audio_device.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <optional>

class RecordingService;

// The set-up step's microphone test: records the chosen input only to show its
// level. Every recording it made is deleted once stopped, so no sound of the
// user stays on disk; a start that completes after the test was called off is
// stopped at once.
class LevelCheck : public QObject
{
    Q_OBJECT

public:
    explicit LevelCheck(RecordingService &recorder, QObject *parent = nullptr);
    ~LevelCheck() override;

    bool isListening() const { return m_isListening; }
    double level() const { return m_level; }

    // Nothing while listening. A recorder that does not start leaves the test
    // off with level 0, so a later start tries again.
    QCoro::Task<> start(std::optional<AudioDevice> device);
    // Nothing unless listening.
    QCoro::Task<> stop();

signals:
    void listeningChanged();
    void levelChanged(double level);

private:
    void subscribe();

    RecordingService &m_recorder;
    bool m_isListening = false;
    double m_level = 0;
    quint64 m_generation = 0;
    std::optional<QString> m_recording;
    QMetaObject::Connection m_levelSubscription;
};
