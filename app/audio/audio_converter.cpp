/*
 * Makes the 16-bit PCM copy of a recording. writeInt16Copy reads the input in blocks, converts
 * each float sample with toInt16 and writes it through asFileFailure, so only failures of the
 * output file become RecordingFileException. convertFloat32ToInt16File wraps it for coroutine
 * callers: it rethrows those disk failures, and turns every other failure, such as an input that
 * cannot be opened or read, into an empty answer.
 */
#include "app/audio/audio_converter.h"

#include "app/audio/audio_capture.h"
#include "app/audio/sound_file.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <vector>

namespace {

// Frames per read: the buffers hold blockFrames times the channel count in samples, so a stereo
// file moves 32768 samples per block.
constexpr int64_t blockFrames = 16384;

// A float sample in [-1, 1] as a signed 16-bit sample: values outside are
// clamped, and a sample that is not a number counts as silence.
int16_t toInt16(float sample)
{
    if (std::isnan(sample))
        return 0;
    if (sample >= 1.0f)
        return 32767;
    if (sample <= -1.0f)
        return -32768;
    // Scales by 32767 and rounds to nearest, so 0.25 becomes 8192; -32768 comes only from the
    // clamp at -1.0 and below.
    return static_cast<int16_t>(std::lrintf(sample * 32767.0f));
}

// A step that writes the copy: its failure is the disk's, not the recording's.
template<typename Step>
auto asFileFailure(Step step)
{
    try {
        return step();
    } catch (const Exception &failure) {
        throw RecordingFileException(failure.message());
    }
}

void copyUnchanged(const QString &inputPath, const QString &outputPath)
{
    // Copying a file onto itself is skipped; both paths are resolved first, so a link or a
    // relative path to the input counts as the same file.
    if (QFileInfo(inputPath).canonicalFilePath() == QFileInfo(outputPath).canonicalFilePath())
        return;
    // QFile::copy does not overwrite an existing file, so an earlier output is removed first.
    QFile::remove(outputPath);
    QFile input(inputPath);
    if (!input.copy(outputPath))
        throw Exception(QStringLiteral("Cannot copy %1 to %2: %3").arg(inputPath, outputPath, input.errorString()));
}

}

bool AudioResampler::writeInt16Copy(const QString &inputPath, const QString &outputPath)
{
    SoundFile input = SoundFile::openForReading(inputPath);
    if (input.isInt16Pcm()) {
        asFileFailure([&] { copyUnchanged(inputPath, outputPath); });
        return false;
    }
    try {
        SoundFile output = asFileFailure([&] {
            return SoundFile::create(outputPath, SoundFile::Sample::Int16, input.sampleRate(), input.channels());
        });
        const int channels = input.channels();
        std::vector<float> samples(static_cast<size_t>(blockFrames * channels));
        std::vector<int16_t> converted(samples.size());
        // The loop ends when readFrames answers zero; only the first frames times channels entries
        // of a short last block are converted.
        while (const int64_t frames = input.readFrames(samples.data(), blockFrames)) {
            const size_t count = static_cast<size_t>(frames * channels);
            for (size_t i = 0; i < count; ++i)
                converted[i] = toInt16(samples[i]);
            asFileFailure([&] { output.writeFrames(converted.data(), frames); });
        }
        asFileFailure([&] { output.close(); });
    } catch (...) {
        // A half-written copy must not pass for the recording.
        QFile::remove(outputPath);
        throw;
    }
    return true;
}

QCoro::Task<std::optional<QString>> AudioResampler::convertFloat32ToInt16File(QString inputPath, QString outputPath)
{
    if (!QFileInfo::exists(inputPath)) {
        platform::debugLog(QStringLiteral("Input file does not exist: ") + inputPath);
        co_return std::nullopt;
    }
    try {
        if (writeInt16Copy(inputPath, outputPath))
            platform::debugLog(QStringLiteral("Successfully converted Float32 to 16-bit: ") + inputPath
                               + QStringLiteral(" -> ") + outputPath);
        else
            platform::debugLog(QStringLiteral("File is already 16-bit PCM, copying to output path"));
        co_return outputPath;
    } catch (const RecordingFileException &failure) {
        // A copy that found no room is not a recording without speech.
        platform::debugLog(QStringLiteral("Error converting Float32 to 16-bit file: ") + failure.text());
        throw;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error converting Float32 to 16-bit file: ")
                           + currentExceptionText(std::current_exception()));
        co_return std::nullopt;
    }
}
