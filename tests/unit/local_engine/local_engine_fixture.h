#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

// Paths of the built engines and worker, and small files the tests need.
namespace localenginetest {

inline QString testEngineLibrary()
{
    return QStringLiteral(MURMELO_BINARY_DIR "/lib/murmelo/libmurmelo_whisper_test.so");
}

inline QString wrongHashEngineLibrary()
{
    return QStringLiteral(MURMELO_BINARY_DIR "/lib/murmelo/libmurmelo_whisper_wrong_hash.so");
}

inline QString workerProgram()
{
    return QStringLiteral(MURMELO_BINARY_DIR "/bin/murmelo-engine-worker");
}

// A 16-bit PCM WAV file's bytes: a 440 Hz tone of `frames` frames per channel.
inline QByteArray wavBytes(quint32 frames, quint16 channels = 1, quint32 sampleRate = 16000)
{
    const quint32 dataSize = frames * channels * 2;
    QByteArray wav;
    auto u32 = [&](quint32 v) { wav.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](quint16 v) { wav.append(reinterpret_cast<const char *>(&v), 2); };
    wav.append("RIFF");
    u32(36 + dataSize);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(sampleRate);
    u32(sampleRate * channels * 2);
    u16(quint16(channels * 2));
    u16(16);
    wav.append("data");
    u32(dataSize);
    for (quint32 i = 0; i < frames; ++i) {
        const auto sample = qint16(8000 * std::sin(2 * M_PI * 440 * i / sampleRate));
        for (quint16 c = 0; c < channels; ++c)
            wav.append(reinterpret_cast<const char *>(&sample), 2);
    }
    return wav;
}

// Found by fuzzing, 92 bytes: an extensible float header, a RIFF size past the
// end of the file and a LIST chunk of size 0xFFFFFFFF after the samples. It
// made libsndfile hang.
inline QByteArray wavWithEndlessChunk()
{
    return QByteArray::fromHex(
        "524946467c06000057415645666d742028000000feff0100803e000000fa0000040020001600200000000000030000"
        "0000001000800000aa00389b71646174610800000000803e000000fa2d4c495354fffffffffffffffff7ffffff");
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// A file of `size` bytes that takes no disk space beyond `head`.
inline void writeSparseFile(const QString &path, qint64 size, const QByteArray &head = {})
{
    writeFile(path, head);
    QFile file(path);
    file.resize(size);
}

}
