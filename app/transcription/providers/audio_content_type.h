#pragma once

#include <QString>

// The content type of an audio file by its extension in lower case (mp3, ogg,
// webm, m4a, mp4, flac, wav); audio/wav for anything else.
QString audioContentType(const QString &path);
