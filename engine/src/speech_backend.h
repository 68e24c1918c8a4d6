#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace murmelo::engine {

// A failure whose text goes back to the app as it is.
class EngineFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One loaded speech model. Each library variant provides exactly one
// implementation through createSpeechBackend.
class SpeechBackend
{
public:
    virtual ~SpeechBackend() = default;
    // 16 kHz mono samples; no language means detect it.
    virtual std::string transcribe(const std::vector<float> &samples, const std::optional<std::string> &language) = 0;
    // The memory the model holds, roughly, for the handle's accounting.
    virtual std::uint32_t memoryFigure() const = 0;
};

std::unique_ptr<SpeechBackend> createSpeechBackend(const std::string &modelPath, const std::string &vadModelPath);

}
