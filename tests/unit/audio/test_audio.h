/*
 * Builds test audio: sine and seeded uniform noise as sample vectors, helpers that write and read
 * WAV files through SoundFile, and little-endian readers for checking raw header bytes. Written
 * files hold interleaved frames at the given rate, and readWav reads every frame back the same
 * way.
 */
#pragma once

#include "app/audio/sound_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

// Synthetic sounds and WAV files for the audio tests.
namespace testaudio {

inline std::vector<float> sine(double hz, double amplitude, int samples, int rate = 16000)
{
    std::vector<float> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    return out;
}

inline std::vector<float> noise(double amplitude, int samples, unsigned seed = 7)
{
    // A fixed seed gives the same noise on every run, so score bounds checked against it stay
    // stable.
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
    std::vector<float> out(static_cast<size_t>(samples));
    for (float &sample : out)
        sample = static_cast<float>(uniform(engine));
    return out;
}

// Writes interleaved samples as a WAV file.
inline void writeWav(const QString &path, const std::vector<float> &interleaved, int rate, int channels = 1,
                     SoundFile::Sample sample = SoundFile::Sample::Float32)
{
    SoundFile file = SoundFile::create(path, sample, rate, channels);
    // The frame count is the sample count divided by channels, so a trailing partial frame is not
    // written. For example, 5 stereo samples write 2 frames.
    file.writeFrames(interleaved.data(), static_cast<int64_t>(interleaved.size() / channels));
    file.close();
}

inline std::vector<float> readWav(const QString &path)
{
    SoundFile file = SoundFile::openForReading(path);
    // The buffer holds frames × channels samples, interleaved.
    std::vector<float> out(static_cast<size_t>(file.frames() * file.channels()));
    file.readFrames(out.data(), file.frames());
    return out;
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

inline quint32 le32(const QByteArray &bytes, int at)
{
    // Bytes are read low first: 01 02 03 04 gives 0x04030201.
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16
           | quint32(quint8(bytes[at + 3])) << 24;
}

inline quint16 le16(const QByteArray &bytes, int at)
{
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

}
