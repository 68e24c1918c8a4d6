#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <vector>

struct kiss_fftr_state;

// A light voice-activity check: each frame is scored by RMS energy, spectral
// centroid and zero-crossing rate, and the score is smoothed over the last
// frames. One instance per check.
class SimpleVAD
{
public:
    SimpleVAD();
    ~SimpleVAD();
    SimpleVAD(const SimpleVAD &) = delete;
    SimpleVAD &operator=(const SimpleVAD &) = delete;

    const double energyThreshold = 0.01;
    const int smoothingWindow = 8;
    const int targetSampleRate = 16000;

    // Scores one frame recorded at `sampleRate` and answers the mean of the last
    // scores, in [0, 1].
    double operator()(std::span<const float> frame, int sampleRate);

    const std::deque<double> &history() const { return m_history; }

    static double calculateRmsEnergy(std::span<const float> frame);
    static double zeroCrossingRate(std::span<const float> frame);
    // Linear interpolation from `sampleRate` to 16000 Hz.
    static std::vector<float> resample(std::span<const float> frame, int sampleRate);
    // The centroid in Hz of a frame at 16000 Hz.
    double spectralCentroid(std::span<const float> frame);

private:
    struct FftPlan;
    FftPlan &planFor(int size);

    std::deque<double> m_history;
    std::map<int, std::unique_ptr<FftPlan>> m_plans;
    std::vector<float> m_resampled;
};

namespace voicecheck {
constexpr int frameLength = 1536;
constexpr double speechThreshold = 0.7;
}

// The highest smoothed speech score of a WAV file, 0 for an empty one. Reads the
// file once, frame by frame; throws Exception when it cannot be read.
double speechProbability(const QString &path);

// True when the WAV file holds speech; never fails (a failure answers false).
QCoro::Task<bool> hasSpeech(QString path);
