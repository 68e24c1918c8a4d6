/*
 * Wraps libsndfile handles in a movable owner. openForReading checks the WAV header with its own
 * reader before the library opens the file, and create makes a new float or 16-bit PCM WAV. Reads
 * and writes go through sf_readf and sf_writef, with frame counts kept alongside. The handle is
 * closed by close(), which reports errors, or else by the destructor, which ignores them.
 */
#include "app/audio/sound_file.h"

#include "engine/wav_header.h"
#include "platform/exception.h"

#include <QFile>
#include <algorithm>
#include <sndfile.h>
#include <utility>

namespace {

Exception soundFileError(const QString &what, const QString &path, SNDFILE *handle)
{
    // With a null handle sf_strerror describes the most recent failed open, which is how open
    // failures get their reason.
    return Exception(QStringLiteral("%1 %2: %3").arg(what, path, QString::fromUtf8(sf_strerror(handle))));
}

// The header, checked before libsndfile sees the file (see wav_header.h).
murmelo::wav::Header checkedHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read audio file %1: %2").arg(path, file.errorString()));
    murmelo::wav::Header header;
    const std::string error = murmelo::wav::readHeader(
        [&file](std::uint64_t offset, void *target, std::size_t size) -> std::size_t {
            // A failed seek or a read error reads as zero bytes, so the header reader sees a short
            // file and never a negative count.
            if (!file.seek(qint64(offset)))
                return 0;
            return std::size_t(std::max<qint64>(file.read(static_cast<char *>(target), qint64(size)), 0));
        },
        std::uint64_t(file.size()), header);
    if (!error.empty())
        throw Exception(QStringLiteral("Cannot read audio file %1: %2").arg(path, QString::fromStdString(error)));
    return header;
}

}

// Marks the file as 16-bit PCM only when the container is WAV and the sample subtype is PCM_16.
SoundFile::SoundFile(sf_private_tag *handle, const QString &path, int sampleRate, int channels, int64_t frames,
                     int format)
    : m_handle(handle), m_path(path), m_sampleRate(sampleRate), m_channels(channels), m_frames(frames),
      m_isInt16Pcm((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16)
{
}

SoundFile SoundFile::openForReading(const QString &path)
{
    const murmelo::wav::Header header = checkedHeader(path);
    SF_INFO info{};
    SNDFILE *handle = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!handle)
        throw soundFileError(QStringLiteral("Cannot read audio file"), path, nullptr);
    // No more frames than the file's bytes hold, whatever the decoder thinks.
    const int64_t frames = std::min<int64_t>(info.frames, int64_t(header.frames()));
    // Built before the check below so that a throw closes the handle through the destructor.
    SoundFile file(handle, path, info.samplerate, info.channels, frames, info.format);
    if (info.channels < 1 || info.samplerate < 1)
        throw Exception(QStringLiteral("Audio file has no channels or no sample rate: %1").arg(path));
    return file;
}

SoundFile SoundFile::create(const QString &path, Sample sample, int sampleRate, int channels)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (sample == Sample::Float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    SNDFILE *handle = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!handle)
        throw soundFileError(QStringLiteral("Cannot create audio file"), path, nullptr);
    // A new file starts at zero frames; each writeFrames adds to the count.
    return SoundFile(handle, path, sampleRate, channels, 0, info.format);
}

// The source is left without a handle, so its destructor closes nothing.
SoundFile::SoundFile(SoundFile &&other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_path(std::move(other.m_path)),
      m_sampleRate(other.m_sampleRate), m_channels(other.m_channels), m_frames(other.m_frames),
      m_framesRead(other.m_framesRead), m_isInt16Pcm(other.m_isInt16Pcm)
{
}

SoundFile &SoundFile::operator=(SoundFile &&other) noexcept
{
    if (this != &other) {
        // The handle held before is closed first, since nothing else would close it.
        if (m_handle)
            sf_close(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_sampleRate = other.m_sampleRate;
        m_channels = other.m_channels;
        m_frames = other.m_frames;
        m_framesRead = other.m_framesRead;
        m_isInt16Pcm = other.m_isInt16Pcm;
    }
    return *this;
}

SoundFile::~SoundFile()
{
    if (m_handle)
        sf_close(m_handle);
}

int64_t SoundFile::readFrames(float *buffer, int64_t frames)
{
    // Clamps to the frames left: with 100 frames and 90 read, asking for 32 reads 10, and once all
    // are read the call answers 0 without touching the library.
    frames = std::min(frames, m_frames - m_framesRead);
    if (frames <= 0)
        return 0;
    const sf_count_t read = sf_readf_float(m_handle, buffer, frames);
    // A short read counts as an error only when libsndfile records one; otherwise it is taken as
    // the end of the file.
    if (read < frames && sf_error(m_handle) != SF_ERR_NO_ERROR)
        throw soundFileError(QStringLiteral("Cannot read audio file"), m_path, m_handle);
    m_framesRead += read;
    return read;
}

void SoundFile::keepHeaderCurrent()
{
    sf_command(m_handle, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
}

void SoundFile::writeFrames(const float *buffer, int64_t frames)
{
    // Counts are frames, one sample per channel each; any short write throws and leaves m_frames
    // unchanged.
    if (sf_writef_float(m_handle, buffer, frames) != frames)
        throw soundFileError(QStringLiteral("Cannot write audio file"), m_path, m_handle);
    m_frames += frames;
}

void SoundFile::writeFrames(const int16_t *buffer, int64_t frames)
{
    if (sf_writef_short(m_handle, buffer, frames) != frames)
        throw soundFileError(QStringLiteral("Cannot write audio file"), m_path, m_handle);
    m_frames += frames;
}

void SoundFile::close()
{
    if (!m_handle)
        return;
    // The handle is cleared before closing, so a failed close is not retried by the destructor.
    const int result = sf_close(std::exchange(m_handle, nullptr));
    if (result != 0)
        throw Exception(QStringLiteral("Cannot finish audio file %1: %2").arg(m_path, QString::fromUtf8(sf_error_number(result))));
}
