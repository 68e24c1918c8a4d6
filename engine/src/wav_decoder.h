#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace murmelo::engine {

inline constexpr int engineSampleRate = 16000;

// The samples of a WAV file held in memory, mixed down to mono, as floats in
// [-1, 1]. Throws EngineFailure for data that is not a 16 kHz WAV file.
std::vector<float> decodeWav(std::span<const std::uint8_t> bytes);

}
