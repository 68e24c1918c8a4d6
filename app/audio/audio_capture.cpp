/*
 * Keeps the process's one recorder in a function-local static: instance() makes a
 * PulseAudioCapture on first use, or again after setInstance(nullptr), and setInstance replaces
 * it.
 */
#include "app/audio/audio_capture.h"

#include "app/audio/pulse_audio_capture.h"

namespace {

std::unique_ptr<AudioCapture> &sharedCapture()
{
    static std::unique_ptr<AudioCapture> capture;
    return capture;
}

}

AudioCapture &AudioCapture::instance()
{
    auto &capture = sharedCapture();
    if (!capture)
        capture = std::make_unique<PulseAudioCapture>();
    return *capture;
}

void AudioCapture::setInstance(std::unique_ptr<AudioCapture> capture)
{
    sharedCapture() = std::move(capture);
}
