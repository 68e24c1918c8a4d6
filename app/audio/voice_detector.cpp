/*
 * Scores how likely a WAV file is to hold speech. speechProbability reads the file in blocks of
 * voicecheck::frameLength frames and mixes each block to mono. It passes each block to a
 * SimpleVAD, which resamples to 16000 Hz when needed, combines RMS energy, spectral centroid and
 * zero-crossing rate into one score, and averages it with the last smoothingWindow scores. The
 * highest averaged score is the result, and hasSpeech compares it with
 * voicecheck::speechThreshold. A SimpleVAD keeps the score history, one cached real-FFT plan per
 * transform size and a reused resample buffer, so one instance serves one file.
 */
#include "app/audio/voice_detector.h"

#include "app/audio/sound_file.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <algorithm>
#include <cmath>
#include <kiss_fftr.h>

namespace {

// Frames longer than this are cut to their first 2048 samples for the centroid.
constexpr int largestFftSize = 2048;
constexpr double centroidScale = 2000.0;
constexpr double zeroCrossingScale = 0.1;
// The weights sum to 1, so a score stays in [0, 1]. Centroid and crossings together give at most
// 0.4, so a frame below the energy threshold never reaches the 0.7 speech threshold.
constexpr double energyWeight = 0.6;
constexpr double centroidWeight = 0.3;
constexpr double zeroCrossingWeight = 0.1;

// Returns the smallest power of two that is at least min(samples, 2048): 1536 gives 2048, 512
// gives 512, 3 gives 4, and 0 or 1 give 1.
int fftSizeFor(int samples)
{
    const int wanted = std::min(samples, largestFftSize);
    int size = 1;
    while (size < wanted)
        size *= 2;
    return size;
}

}

struct SimpleVAD::FftPlan
{
    // Allocates a forward real transform (the 0 flag), with room for size samples and the size / 2
    // + 1 complex bins it produces.
    explicit FftPlan(int size)
        : config(kiss_fftr_alloc(size, 0, nullptr, nullptr)), input(static_cast<size_t>(size)),
          spectrum(static_cast<size_t>(size / 2 + 1))
    {
        if (!config)
            throw Exception(QStringLiteral("Cannot prepare an FFT of %1 points").arg(size));
    }
    ~FftPlan() { kiss_fftr_free(config); }
    // A plan can't be copied, since each one owns its transform state and frees it exactly once.
    FftPlan(const FftPlan &) = delete;
    FftPlan &operator=(const FftPlan &) = delete;

    kiss_fftr_cfg config;
    std::vector<kiss_fft_scalar> input;
    std::vector<kiss_fft_cpx> spectrum;
};

SimpleVAD::SimpleVAD() = default;
SimpleVAD::~SimpleVAD() = default;

SimpleVAD::FftPlan &SimpleVAD::planFor(int size)
{
    // Keeps one plan per distinct size, made on first use and kept for the life of this instance.
    auto &plan = m_plans[size];
    if (!plan)
        plan = std::make_unique<FftPlan>(size);
    return *plan;
}

double SimpleVAD::calculateRmsEnergy(std::span<const float> frame)
{
    if (frame.empty())
        return 0.0;
    double sum = 0.0;
    // Takes the mean of the squares, then the square root: a frame of all ±0.5 gives 0.5.
    for (const float sample : frame)
        sum += static_cast<double>(sample) * sample;
    return std::sqrt(sum / static_cast<double>(frame.size()));
}

double SimpleVAD::zeroCrossingRate(std::span<const float> frame)
{
    if (frame.empty())
        return 0.0;
    int crossings = 0;
    // A sample of exactly 0 counts as positive. The crossings are divided by the frame size, not
    // by the number of pairs: [1, -1, 1, -1] gives 3 / 4 = 0.75.
    for (size_t i = 1; i < frame.size(); ++i)
        crossings += (frame[i] >= 0.0f) != (frame[i - 1] >= 0.0f);
    return static_cast<double>(crossings) / static_cast<double>(frame.size());
}

std::vector<float> SimpleVAD::resample(std::span<const float> frame, int sampleRate)
{
    const double ratio = 16000.0 / sampleRate;
    const auto n = static_cast<int64_t>(frame.size());
    // The output length is the input length scaled by 16000 / sampleRate and rounded: 1536 samples
    // at 48000 Hz give 512.
    const auto m = static_cast<int64_t>(std::round(static_cast<double>(n) * ratio));
    std::vector<float> out(static_cast<size_t>(std::max<int64_t>(m, 0)));
    for (int64_t i = 0; i < m; ++i) {
        // Output i maps back to input position i / ratio and blends its two neighbours by the
        // fractional part. At 48000 Hz this lands on every third sample; at 8000 Hz output 1 is
        // the mean of inputs 0 and 1. The last position has no right neighbour, so it copies the
        // final input sample.
        const double p = static_cast<double>(i) / ratio;
        const auto k = static_cast<int64_t>(std::floor(p));
        const double f = p - static_cast<double>(k);
        if (k + 1 < n)
            out[i] = static_cast<float>(frame[k] * (1.0 - f) + frame[k + 1] * f);
        else if (k < n)
            out[i] = frame[k];
    }
    return out;
}

double SimpleVAD::spectralCentroid(std::span<const float> frame)
{
    const int size = fftSizeFor(static_cast<int>(frame.size()));
    // A one-point spectrum holds only the 0 Hz bin.
    if (size < 2)
        return 0.0;
    FftPlan &plan = planFor(size);
    // Zero-fills the rest of the input so that a tail left by an earlier frame of the same size
    // never enters the transform.
    const size_t used = std::min(frame.size(), static_cast<size_t>(size));
    std::copy_n(frame.begin(), used, plan.input.begin());
    std::fill(plan.input.begin() + static_cast<std::ptrdiff_t>(used), plan.input.end(), 0.0f);
    kiss_fftr(plan.config, plan.input.data(), plan.spectrum.data());

    // Assumes a 16000 Hz frame: with 2048 points each bin spans 7.8125 Hz.
    const double binWidth = 16000.0 / size;
    double weighted = 0.0;
    double total = 0.0;
    for (int k = 0; k <= size / 2; ++k) {
        const double re = plan.spectrum[k].r;
        const double im = plan.spectrum[k].i;
        const double magnitude = std::sqrt(re * re + im * im);
        weighted += k * binWidth * magnitude;
        total += magnitude;
    }
    // The result is the mean bin frequency, weighted by magnitude. A silent frame has a total of
    // zero and gives 0 rather than dividing by zero.
    return total > 0.0 ? weighted / total : 0.0;
}

double SimpleVAD::operator()(std::span<const float> frame, int sampleRate)
{
    std::span<const float> x = frame;
    // x points into m_resampled, which the next call overwrites.
    if (sampleRate != targetSampleRate) {
        m_resampled = resample(frame, sampleRate);
        x = m_resampled;
    }
    const double energy = calculateRmsEnergy(x);
    const double centroid = spectralCentroid(x);
    const double crossings = zeroCrossingRate(x);

    // Whenever the test passes the ratio is above 1, so this is 1 above the threshold and 0
    // otherwise. For example, energy 0.02, centroid 1000 Hz and crossing rate 0.05 give 0.6 + 0.3
    // * 0.5 + 0.1 * 0.5 = 0.8.
    const double energyScore = energy > energyThreshold ? std::min(energy / energyThreshold, 1.0) : 0.0;
    const double centroidScore = std::min(centroid / centroidScale, 1.0);
    const double crossingScore = std::min(crossings / zeroCrossingScale, 1.0);
    const double score = energyWeight * energyScore + centroidWeight * centroidScore + zeroCrossingWeight * crossingScore;

    m_history.push_back(score);
    // Until the history fills, the mean covers only the frames seen so far, so the first frame's
    // score comes back unchanged.
    if (static_cast<int>(m_history.size()) > smoothingWindow)
        m_history.pop_front();
    double sum = 0.0;
    for (const double value : m_history)
        sum += value;
    return sum / static_cast<double>(m_history.size());
}

double speechProbability(const QString &path)
{
    SoundFile file = SoundFile::openForReading(path);
    const int channels = file.channels();
    constexpr int frameLength = voicecheck::frameLength;
    std::vector<float> interleaved(static_cast<size_t>(frameLength) * channels);
    std::vector<float> mono(frameLength);
    SimpleVAD vad;
    double highest = 0.0;
    // readFrames returns 0 at the end of the file, which ends the loop; an empty file leaves
    // highest at 0.
    while (const int64_t frames = file.readFrames(interleaved.data(), frameLength)) {
        for (int64_t i = 0; i < frames; ++i) {
            double sum = 0.0;
            for (int c = 0; c < channels; ++c) {
                const float sample = interleaved[static_cast<size_t>(i * channels + c)];
                // A sample that is not a finite number counts as silence.
                sum += std::isfinite(sample) ? sample : 0.0f;
            }
            // Channels are averaged, so a stereo pair of 0.4 and -0.4 mixes to 0.
            mono[i] = static_cast<float>(sum / channels);
        }
        // Pads a short last block with silence so that every call sees frameLength samples.
        std::fill(mono.begin() + frames, mono.end(), 0.0f);
        highest = std::max(highest, vad(mono, file.sampleRate()));
    }
    return highest;
}

// Any failure, including an unreadable file, is logged and answered with false.
QCoro::Task<bool> hasSpeech(QString path)
{
    try {
        const double probability = speechProbability(path);
        platform::debugLog(QStringLiteral("Speech probability: ") + QString::number(probability));
        co_return probability >= voicecheck::speechThreshold;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error checking speech in audio: ")
                           + currentExceptionText(std::current_exception()));
        co_return false;
    }
}
