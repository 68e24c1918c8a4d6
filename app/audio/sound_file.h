#pragma once

#include <QString>
#include <cstdint>

struct sf_private_tag;

// One WAV file opened through libsndfile, closed when it goes out of scope.
// Failures throw Exception with the library's own explanation. A file is read
// only after its header passed the checks of engine/wav_header.h, and never
// for more frames than its size holds.
class SoundFile
{
public:
    enum class Sample { Float32, Int16 };

    static SoundFile openForReading(const QString &path);
    // A new WAV file; an existing one is replaced.
    static SoundFile create(const QString &path, Sample sample, int sampleRate, int channels);

    SoundFile(SoundFile &&other) noexcept;
    SoundFile &operator=(SoundFile &&other) noexcept;
    SoundFile(const SoundFile &) = delete;
    SoundFile &operator=(const SoundFile &) = delete;
    ~SoundFile();

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    int64_t frames() const { return m_frames; }
    bool isInt16Pcm() const { return m_isInt16Pcm; }

    // Reads up to `frames` interleaved frames as floats in [-1, 1]; answers how
    // many were read (0 at the end).
    int64_t readFrames(float *buffer, int64_t frames);
    // Rewrites the header sizes after every write from now on, so a file cut
    // short by a crash stays a valid WAV file.
    void keepHeaderCurrent();
    void writeFrames(const float *buffer, int64_t frames);
    void writeFrames(const int16_t *buffer, int64_t frames);
    // Writes the final header and closes the file; failures throw.
    void close();

private:
    SoundFile(sf_private_tag *handle, const QString &path, int sampleRate, int channels, int64_t frames, int format);

    sf_private_tag *m_handle = nullptr;
    QString m_path;
    int m_sampleRate = 0;
    int m_channels = 0;
    int64_t m_frames = 0;
    int64_t m_framesRead = 0;
    bool m_isInt16Pcm = false;
};
