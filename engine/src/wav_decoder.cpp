/*
 * Decodes a WAV byte buffer into 16 kHz mono float samples without touching disk. The header is
 * first checked by wav::readHeader. libsndfile then reads the same bytes through a virtual I/O
 * table whose callbacks move a MemoryFile cursor over the buffer. Writes are refused, and audio
 * with several channels is averaged into one.
 */
#include "wav_decoder.h"

#include "engine/wav_header.h"
#include "speech_backend.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace murmelo::engine {
namespace {

// A cursor over the caller's bytes; the span must outlive the SNDFILE that reads through it.
struct MemoryFile
{
    std::span<const std::uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void *user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile *>(user)->bytes.size());
}

sf_count_t memorySeek(sf_count_t offset, int whence, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target += file->position;
    else if (whence == SEEK_END)
        target += size;
    // Seeks past either end are clamped: with 100 bytes, SEEK_END with offset 10 lands at 100, and
    // a negative target lands at 0.
    file->position = std::clamp<sf_count_t>(target, 0, size);
    return file->position;
}

sf_count_t memoryRead(void *target, sf_count_t count, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    // Reads stop at the end of the buffer: at position 90 of 100, a request for 32 bytes copies 10
    // and returns 10.
    const sf_count_t available = std::min(count, size - file->position);
    std::memcpy(target, file->bytes.data() + file->position, static_cast<std::size_t>(available));
    file->position += available;
    return available;
}

sf_count_t memoryWrite(const void *, sf_count_t, void *)
{
    // Reporting zero bytes written leaves the buffer unchanged.
    return 0;
}

sf_count_t memoryTell(void *user)
{
    return static_cast<MemoryFile *>(user)->position;
}

}

std::vector<float> decodeWav(std::span<const std::uint8_t> bytes)
{
    wav::Header header;
    // The header check rejects bad data with its own message before libsndfile is involved.
    if (const std::string error = wav::readHeader(bytes.data(), bytes.size(), header); !error.empty())
        throw EngineFailure("Invalid WAV data: " + error);
    if (header.sampleRate != engineSampleRate)
        throw EngineFailure("Unsupported sample rate: " + std::to_string(header.sampleRate) + " Hz (16000 Hz expected)");
    if (header.frames() == 0)
        throw EngineFailure("Invalid WAV data: no samples");

    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> sound(sf_open_virtual(&io, SFM_READ, &info, &file), sf_close);
    if (!sound)
        throw EngineFailure(std::string("Invalid WAV data: ") + sf_strerror(nullptr));
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV)
        throw EngineFailure("Invalid WAV data: not a WAV file");
    // The rate is checked a second time, against libsndfile's own reading of the file.
    if (info.samplerate != engineSampleRate)
        throw EngineFailure("Unsupported sample rate: " + std::to_string(info.samplerate) + " Hz (16000 Hz expected)");
    if (info.channels < 1)
        throw EngineFailure("Invalid WAV data: no channels");

    // No more frames than the file's bytes can hold, whatever the decoder thinks.
    const sf_count_t wanted = std::min<sf_count_t>(info.frames, static_cast<sf_count_t>(header.frames()));
    if (wanted <= 0)
        throw EngineFailure("Invalid WAV data: no samples");
    const auto channels = static_cast<std::size_t>(info.channels);
    // Interleaved buffer of frames times channels floats.
    std::vector<float> samples(static_cast<std::size_t>(wanted) * channels);
    const sf_count_t frames = sf_readf_float(sound.get(), samples.data(), wanted);
    // A short read shrinks the buffer to the frames actually decoded, and a negative count leaves
    // it empty.
    samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(frames, 0)) * channels);
    if (channels == 1)
        return samples;

    std::vector<float> mono(samples.size() / channels);
    for (std::size_t frame = 0; frame < mono.size(); ++frame) {
        float sum = 0;
        for (std::size_t channel = 0; channel < channels; ++channel)
            sum += samples[frame * channels + channel];
        // Each mono sample is the average of its channels: a stereo frame of 0.4 and 0.2 gives
        // 0.3.
        mono[frame] = sum / static_cast<float>(channels);
    }
    return mono;
}

}
