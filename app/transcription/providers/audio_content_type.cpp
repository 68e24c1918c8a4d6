/*
 * Maps a file path to an upload content type by its extension.
 */
#include "app/transcription/providers/audio_content_type.h"

#include <QHash>

QString audioContentType(const QString &path)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},  {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("webm"), QStringLiteral("audio/webm")}, {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},   {QStringLiteral("mp4"), QStringLiteral("audio/mp4")},
        {QStringLiteral("flac"), QStringLiteral("audio/flac")},
    };
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Only the text after the last dot counts, lower-cased: "Clip.MP3" gives audio/mpeg, and a
    // path with no dot gives an empty extension and so audio/wav.
    const QString extension = dot < 0 ? QString() : path.mid(dot + 1).toLower();
    return types.value(extension, QStringLiteral("audio/wav"));
}
