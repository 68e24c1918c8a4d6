/*
 * Probes the default capture device by starting a recording into a timestamp-named WAV file in the
 * temporary directory and stopping it at once. The file is removed whether opening succeeds or
 * throws, and any exception is passed on to the caller.
 */
#include "app/onboarding/microphone_check.h"

#include "app/audio/audio_capture.h"
#include "app/audio/temporary_recording_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

QCoro::Task<> openDefaultMicrophoneOnce()
{
    const QString dir = co_await getTemporaryRecordingDir();
    // The capture library always records into a file; this one is only a probe.
    const QString probe = QDir(dir).filePath(
        QStringLiteral("microphone_check_%1.wav").arg(QDateTime::currentMSecsSinceEpoch()));
    AudioCapture &capture = AudioCapture::instance();
    try {
        auto opening = capture.start(AudioCapture::defaultDevice, probe);
        co_await opening;
        capture.stop();
    } catch (...) {
        QFile::remove(probe);
        throw;
    }
    QFile::remove(probe);
}
