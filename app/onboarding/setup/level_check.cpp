/*
 * Runs the set-up step's microphone test over a RecordingService. start records to a file and
 * forwards the recorder's level stream as levelChanged. stop cuts that subscription and hands the
 * file to finishRecording, which stops the recorder only if it still records that path and then
 * deletes the file. A generation counter, bumped by each start and stop, lets a start whose await
 * returns late see that it was overtaken.
 */
#include "app/onboarding/setup/level_check.h"

#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QFile>
#include <QPointer>
#include <utility>

namespace {

// Stops the recorder only while it still records this file: another screen
// may have started its own recording since.
QCoro::Task<> finishRecording(RecordingService &recorder, QString path)
{
    if (recorder.isRecording() && recorder.currentPath() == path) {
        try {
            auto stopping = recorder.stopRecording();
            co_await stopping;
        } catch (...) {
            platform::debugLog(QStringLiteral("Error stopping audio listening: ")
                               + currentExceptionText(std::current_exception()));
        }
    }
    QFile::remove(path);
}

}

LevelCheck::LevelCheck(RecordingService &recorder, QObject *parent) : QObject(parent), m_recorder(recorder)
{
}

LevelCheck::~LevelCheck()
{
    disconnect(m_levelSubscription);
    // A destructor cannot await, so the stop and delete run detached, holding the recorder and the
    // path but not this.
    if (m_recording)
        platform::startDetached(finishRecording(m_recorder, *m_recording), QStringLiteral("Ending the level check"));
}

QCoro::Task<> LevelCheck::start(std::optional<AudioDevice> device)
{
    if (m_isListening)
        co_return;
    QPointer self(this);
    // Kept in a local so the recorder is still reachable after the await even if this object was
    // destroyed meanwhile.
    RecordingService &recorder = m_recorder;
    m_isListening = true;
    // stop and any later start bump m_generation, so a mismatch after the await means this start
    // was called off.
    const quint64 generation = ++m_generation;
    emit listeningChanged();
    std::optional<QString> path;
    try {
        auto starting = recorder.startRecording(device);
        path = co_await starting;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error starting audio listening: ") + currentExceptionText(std::current_exception()));
    }
    if (!self || m_generation != generation) {
        // Called off while starting.
        if (path) {
            auto finishing = finishRecording(recorder, *path);
            co_await finishing;
        }
        co_return;
    }
    if (!path) {
        m_isListening = false;
        m_level = 0;
        emit levelChanged(0);
        emit listeningChanged();
        co_return;
    }
    m_recording = path;
    subscribe();
}

void LevelCheck::subscribe()
{
    LevelStream *stream = m_recorder.amplitudeStream();
    if (!stream)
        return;
    m_levelSubscription = connect(stream, &LevelStream::value, this, [this](double level) {
        m_level = level;
        emit levelChanged(level);
    });
}

QCoro::Task<> LevelCheck::stop()
{
    if (!m_isListening)
        co_return;
    ++m_generation;
    disconnect(m_levelSubscription);
    // Cleared before the await, so the destructor finds no recording and does not finish the same
    // file a second time.
    const std::optional<QString> recording = std::exchange(m_recording, std::nullopt);
    m_isListening = false;
    m_level = 0;
    emit levelChanged(0);
    emit listeningChanged();
    if (recording) {
        auto finishing = finishRecording(m_recorder, *recording);
        co_await finishing;
    }
}
