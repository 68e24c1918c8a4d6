/*
 * Cleans the recordings folder at start. 16-bit copies are deleted at once; recordings are sorted
 * newest first by the number in their names, the first that opens and holds at least one frame is
 * kept, and the rest are deleted.
 */
#include "app/audio/leftover_recordings.h"

#include "app/audio/sound_file.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace leftover_recordings {
namespace {

struct Recording
{
    qint64 millis;
    QString path;
};

bool holdsSamples(const QString &path)
{
    try {
        // A file that cannot be opened as sound counts as empty and is deleted.
        return SoundFile::openForReading(path).frames() > 0;
    } catch (...) {
        return false;
    }
}

void remove(const QString &path)
{
    if (QFile::remove(path))
        platform::debugLog(QStringLiteral("Deleted leftover recording: ") + path);
}

}

std::optional<QString> keepNewest(const QString &folder)
{
    static const QRegularExpression recordingName(QStringLiteral("^recording_(\\d+)\\.wav$"));
    static const QRegularExpression copyName(QStringLiteral("^recording_\\d+_pcm16\\.wav$"));
    const QDir dir(folder);
    std::vector<Recording> recordings;
    for (const QString &name : dir.entryList(QDir::Files | QDir::NoSymLinks)) {
        if (copyName.match(name).hasMatch()) {
            remove(dir.filePath(name));
        } else if (const QRegularExpressionMatch match = recordingName.match(name); match.hasMatch()) {
            // A digit run too long for qint64 parses as 0 and so sorts as the oldest.
            recordings.push_back({match.captured(1).toLongLong(), dir.filePath(name)});
        }
    }
    std::sort(recordings.begin(), recordings.end(),
              [](const Recording &a, const Recording &b) { return a.millis > b.millis; });
    std::optional<QString> kept;
    for (const Recording &recording : recordings) {
        // Example: recording_300.wav empty, recording_200.wav with samples, recording_100.wav: 300
        // and 100 are deleted and 200 is kept.
        if (!kept && holdsSamples(recording.path))
            kept = recording.path;
        else
            remove(recording.path);
    }
    return kept;
}

}
