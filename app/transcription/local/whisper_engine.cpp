/*
 * Ties the lifetime of the native engine handle to WhisperEngineImpl and forwards transcription to
 * the bindings API.
 */
#include "app/transcription/local/whisper_engine.h"

#include "app/transcription/local/engine_bindings_api.h"
#include "app/transcription/local/engine_bindings_wire.h"
#include "platform/exception.h"
#include "platform/log.h"

WhisperEngineImpl::WhisperEngineImpl(std::uint64_t handle, std::uint32_t sizeFigure,
                                     std::shared_ptr<EngineBindingsWire> wire, std::shared_ptr<EngineBindingsApi> api)
    : m_handle(handle), m_sizeFigure(sizeFigure), m_wire(std::move(wire)), m_api(std::move(api))
{
}

WhisperEngineImpl::~WhisperEngineImpl()
{
    // Errors from the release are logged rather than thrown, since a destructor must not let them
    // escape; only std::exception is caught.
    try {
        m_wire->releaseEngine(m_handle);
    } catch (const std::exception &error) {
        platform::debugLog(QStringLiteral("Failed to release engine: ") + exceptionText(error));
    }
}

QString WhisperEngine::transcribeAudio(const std::vector<float> &samples, const std::optional<QString> &language) const
{
    // The API receives the whole WhisperEngine and can reach the handle through impl().
    return m_impl->api().whisperEngineTranscribeAudio(*this, samples, language);
}
