#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// Makes the 16-bit PCM copy of a recording that the voice check and the
// transcription engines read.
class AudioResampler
{
public:
    // Answers the output path once the copy is written, or nothing when it could
    // not be made; a failed copy leaves no output file behind. Throws
    // RecordingFileException when the copy could not be written (disk full).
    static QCoro::Task<std::optional<QString>> convertFloat32ToInt16File(QString inputPath, QString outputPath);

    // The conversion itself, on the calling thread; throws Exception on failure,
    // RecordingFileException when the output cannot be written.
    // Answers false when the input was already 16-bit PCM and was copied as it is.
    static bool writeInt16Copy(const QString &inputPath, const QString &outputPath);
};
