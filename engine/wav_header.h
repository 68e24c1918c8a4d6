#pragma once

// Reads and checks a WAV file's header before a decoder is let at it: a
// malformed header can make libsndfile loop, and an absurd sample rate makes
// every later step (conversion, resampling) run for minutes. Shared by the
// engine library and the app; it needs nothing but the standard library.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace murmelo::wav {

struct Header
{
    std::uint16_t formatTag = 0;  // 1 integer PCM, 3 float, 0xFFFE extensible
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;  // bytes per frame
    std::uint16_t bitsPerSample = 0;
    std::uint64_t dataSize = 0;  // bytes of samples

    std::uint64_t frames() const { return blockAlign ? dataSize / blockAlign : 0; }
};

inline constexpr std::uint32_t minSampleRate = 8000;
inline constexpr std::uint32_t maxSampleRate = 192000;
inline constexpr std::uint16_t maxChannels = 8;

// Copies up to `size` bytes at `offset` into `target`; answers how many it copied.
using ReadAt = std::function<std::size_t(std::uint64_t offset, void *target, std::size_t size)>;

// The header of a file of `fileSize` bytes, or an error text (empty on success).
inline std::string readHeader(const ReadAt &read, std::uint64_t fileSize, Header &header)
{
    const auto u16 = [](const unsigned char *p) { return std::uint16_t(p[0] | p[1] << 8); };
    const auto u32 = [](const unsigned char *p) { return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24); };

    unsigned char riff[12];
    if (fileSize < sizeof riff || read(0, riff, sizeof riff) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0
        || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return "not a RIFF WAVE file";

    bool haveFormat = false;
    bool haveData = false;
    // Every chunk moves on by at least 8 bytes and none reaches past the end:
    // the walk ends within the file.
    for (std::uint64_t offset = sizeof riff; offset + 8 <= fileSize;) {
        unsigned char chunk[8];
        if (read(offset, chunk, sizeof chunk) != sizeof chunk)
            return "unreadable chunk header";
        const std::uint64_t size = u32(chunk + 4);
        const std::uint64_t body = offset + 8;
        const bool isData = std::memcmp(chunk, "data", 4) == 0;
        // libsndfile walks every chunk, those after the samples too, and one
        // that claims more bytes than the file has can make it loop.
        if (size > fileSize - body)
            return isData ? "the samples run past the end of the file" : "a chunk runs past the end of the file";
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char format[16];
            if (size < sizeof format || body + sizeof format > fileSize || read(body, format, sizeof format) != sizeof format)
                return "short format chunk";
            header.formatTag = u16(format);
            header.channels = u16(format + 2);
            header.sampleRate = u32(format + 4);
            header.blockAlign = u16(format + 12);
            header.bitsPerSample = u16(format + 14);
            haveFormat = true;
        } else if (isData) {
            if (!haveFormat)
                return "samples before the format";
            header.dataSize = size;
            haveData = true;
        }
        offset = body + size + (size & 1);
    }
    if (!haveFormat)
        return "no format chunk";
    if (!haveData)
        return "no samples chunk";

    if (header.formatTag != 1 && header.formatTag != 3 && header.formatTag != 0xFFFE)
        return "unsupported sample format " + std::to_string(header.formatTag);
    if (header.sampleRate < minSampleRate || header.sampleRate > maxSampleRate)
        return "unsupported sample rate " + std::to_string(header.sampleRate) + " Hz";
    if (header.channels < 1 || header.channels > maxChannels)
        return "unsupported channel count " + std::to_string(header.channels);
    const std::uint16_t bits = header.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
        return "unsupported sample size " + std::to_string(bits);
    if (header.blockAlign != header.channels * bits / 8)
        return "inconsistent frame size";
    return {};
}

// The same over bytes in memory.
inline std::string readHeader(const unsigned char *bytes, std::uint64_t size, Header &header)
{
    return readHeader(
        [bytes, size](std::uint64_t offset, void *target, std::size_t count) -> std::size_t {
            if (offset >= size)
                return 0;
            const std::size_t copied = std::size_t(std::min<std::uint64_t>(count, size - offset));
            std::memcpy(target, bytes + offset, copied);
            return copied;
        },
        size, header);
}

}
