/*
 * Builds a SpeechBackend over whisper.cpp. createSpeechBackend checks that both model files exist,
 * loads the ggml backends when they come as separate libraries, opens a whisper context and hands
 * it to WhisperCppBackend, which owns it from then on. Each transcribe call runs one greedy decode
 * over the given float samples and joins the segment texts. The memory figure it reports is the
 * model file's size in bytes, capped to 32 bits.
 */
#include "speech_backend.h"

#include <whisper.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <thread>

#if MURMELO_GGML_BACKEND_DL
#include <ggml-backend.h>

#include <dlfcn.h>
#include <mutex>
#endif

// The real engine over whisper.cpp: ggml Whisper models, with the voice-activity
// model skipping the silent stretches before decoding.

namespace murmelo::engine {
namespace {

// Strips spaces, tabs, carriage returns and newlines from both ends only. Text made only of those
// gives an empty string. For example, " hi\n" has first = 1 and last = 2, so the result is
// substr(1, 2) = "hi".
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

#if MURMELO_GGML_BACKEND_DL
// ggml built with GGML_BACKEND_DL links no backend: it loads them at run time,
// the best CPU variant for this machine among them. They travel beside this
// library, where ggml would not look by itself.
void loadGgmlBackends()
{
    // call_once runs the folder search at most once per process. The device count is still checked
    // on every call, so once a load has found nothing, each later call throws again.
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info info{};
        // dladdr on this function's own address gives the path of the shared library that holds
        // it, and that library's folder is searched. If dladdr fails, nothing is loaded and the
        // count check below reports it.
        if (dladdr(reinterpret_cast<void *>(&loadGgmlBackends), &info) && info.dli_fname)
            ggml_backend_load_all_from_path(std::filesystem::path(info.dli_fname).parent_path().c_str());
    });
    if (ggml_backend_dev_count() == 0)
        throw EngineFailure("No ggml backend could be loaded from the engine's folder");
}
#endif

class WhisperCppBackend final : public SpeechBackend
{
public:
    WhisperCppBackend(whisper_context *context, std::string vadModelPath, std::uint32_t figure)
        : m_context(context), m_vadModelPath(std::move(vadModelPath)), m_figure(figure)
    {
    }

    // The context given at construction is freed here.
    ~WhisperCppBackend() override { whisper_free(m_context); }

    std::string transcribe(const std::vector<float> &samples, const std::optional<std::string> &language) override
    {
        // An empty recording gives empty text without calling whisper.
        if (samples.empty())
            return {};
        // whisper_full takes the sample count as an int, so a longer recording is refused rather
        // than cut short by the cast.
        if (samples.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw EngineFailure("Recording too long");

        whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        // Uses 1 to 8 threads. hardware_concurrency may answer 0, which clamps to 1.
        params.n_threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        // This points into the caller's string, which outlives the synchronous whisper_full call.
        // "auto" is used when no language is given.
        params.language = language ? language->c_str() : "auto";
        params.detect_language = false;
        params.translate = false;
        params.no_context = true;
        params.print_progress = false;
        params.print_realtime = false;
        params.print_special = false;
        params.print_timestamps = false;
        // The VAD model path was checked at creation. Its c_str stays valid because m_vadModelPath
        // lives as long as the backend.
        params.vad = true;
        params.vad_model_path = m_vadModelPath.c_str();

        if (whisper_full(m_context, params, samples.data(), static_cast<int>(samples.size())) != 0)
            throw EngineFailure("Whisper failed to process the audio");

        std::string text;
        // Segment texts are joined exactly as returned and trimmed only at the two ends.
        const int segments = whisper_full_n_segments(m_context);
        for (int i = 0; i < segments; ++i)
            text += whisper_full_get_segment_text(m_context, i);
        return trimmed(text);
    }

    std::uint32_t memoryFigure() const override { return m_figure; }

private:
    whisper_context *m_context;
    std::string m_vadModelPath;
    std::uint32_t m_figure;
};

}

// Both files are checked before any ggml loading or model parsing, so a missing path fails early
// with its own message.
std::unique_ptr<SpeechBackend> createSpeechBackend(const std::string &modelPath, const std::string &vadModelPath)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(modelPath, error);
    if (error)
        throw EngineFailure("Model file not found: " + modelPath);
    if (!std::filesystem::is_regular_file(vadModelPath, error))
        throw EngineFailure("VAD model file not found: " + vadModelPath);

#if MURMELO_GGML_BACKEND_DL
    loadGgmlBackends();
#endif
    whisper_context *context = whisper_init_from_file_with_params(modelPath.c_str(), whisper_context_default_params());
    if (!context)
        throw EngineFailure("Failed to load Whisper model: " + modelPath);
    // For example, a 5 GiB model reports 4294967295.
    const auto figure = static_cast<std::uint32_t>(std::min<std::uintmax_t>(size, std::numeric_limits<std::uint32_t>::max()));
    return std::make_unique<WhisperCppBackend>(context, vadModelPath, figure);
}

}
