#include "speech_backend.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>

// A stand-in engine for tests and benchmarks: it loads no model and answers
// with a text made from what it was given. Failures on request:
// - a model file that begins with "FAIL:" fails to load with the rest of its first line;
// - language "fail" fails the transcription, "crash" aborts the process,
//   "kill" kills it, and "silent" answers an empty text.
// Each model load is written as a line "load <model path>" to the file named by
// MURMELO_TEST_ENGINE_LOG, so tests can count loads across processes.

namespace murmelo::engine {
namespace {

class TestBackend final : public SpeechBackend
{
public:
    explicit TestBackend(std::uint32_t figure) : m_figure(figure) {}

    std::string transcribe(const std::vector<float> &samples, const std::optional<std::string> &language) override
    {
        if (language == "fail")
            throw EngineFailure("Test engine failed on request");
        if (language == "crash")
            std::abort();
        if (language == "kill")
            std::raise(SIGKILL);
        if (language == "silent")
            return {};
        return "Test transcription of " + std::to_string(samples.size()) + " samples, language "
               + language.value_or("auto");
    }

    std::uint32_t memoryFigure() const override { return m_figure; }

private:
    std::uint32_t m_figure;
};

}

std::unique_ptr<SpeechBackend> createSpeechBackend(const std::string &modelPath, const std::string &vadModelPath)
{
    std::ifstream model(modelPath, std::ios::binary | std::ios::ate);
    if (!model)
        throw EngineFailure("Failed to open model file: " + modelPath);
    if (!std::ifstream(vadModelPath, std::ios::binary))
        throw EngineFailure("Failed to open VAD model file: " + vadModelPath);
    const auto size = static_cast<std::uint64_t>(model.tellg());
    model.seekg(0);
    // Model files are large and mostly sparse in tests: read only the head.
    std::string head(256, '\0');
    model.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(model.gcount()));
    if (const char *log = std::getenv("MURMELO_TEST_ENGINE_LOG"))
        std::ofstream(log, std::ios::app) << "load " << modelPath << '\n';
    if (head.rfind("FAIL:", 0) == 0)
        throw EngineFailure(head.substr(5, head.find('\n') - 5));
    return std::make_unique<TestBackend>(
        static_cast<std::uint32_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max())));
}

}
