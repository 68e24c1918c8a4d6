/*
 * Carries out the engine operations as encoded calls. Each method writes its arguments with the
 * wire Writer, and calls the library's dispatcher by function id through EngineBindingsWire. It
 * then reads the answer with decodeResult, which also demands that the whole answer is consumed.
 * Engines created here are given the wire and a shared pointer to this object. That relies on this
 * object being owned by a shared_ptr, which init provides.
 */
#include "app/transcription/local/engine_bindings_api.h"

#include "app/transcription/local/engine_bindings_errors.h"
#include "app/transcription/local/engine_bindings_wire.h"
#include "engine/wire_format.h"

namespace {

// The library answered in a form the bindings do not read: the two sides disagree.
template<typename Decode>
auto decodeResult(const EngineWireResult &result, Decode decode)
{
    try {
        murmelo::wire::Reader reader(result.bytes());
        auto value = decode(reader);
        // Requires the whole answer to be read; bytes left over count as a disagreement between
        // the two sides.
        reader.expectEnd();
        return value;
    } catch (const murmelo::wire::MalformedMessage &) {
        throw EngineBindingsStateError(QStringLiteral("Malformed result from the engine library"));
    }
}

}

EngineBindingsApiImpl::EngineBindingsApiImpl(std::shared_ptr<EngineBindingsWire> wire) : m_wire(std::move(wire)) {}

WhisperEngine EngineBindingsApiImpl::createWhisperEngine(const QString &modelPath, const QString &vadModelPath)
{
    murmelo::wire::Writer arguments;
    arguments.string(modelPath.toStdString());
    arguments.string(vadModelPath.toStdString());
    const EngineWireResult result = m_wire->call(MURMELO_WHISPER_CREATE_ENGINE, arguments.data());
    // The handle is read into a variable before the u32, because the order in which function
    // arguments are evaluated is unspecified and would make the two reads' order unspecified too.
    const auto [handle, sizeFigure] = decodeResult(result, [](murmelo::wire::Reader &reader) {
        const std::uint64_t handle = reader.u64();
        return std::pair(handle, reader.u32());
    });
    return WhisperEngine(std::make_shared<WhisperEngineImpl>(handle, sizeFigure, m_wire, shared_from_this()));
}

std::vector<float> EngineBindingsApiImpl::convertAudioBytesToSamples(const QByteArray &wavBytes)
{
    murmelo::wire::Writer arguments;
    // Room for a 32-bit length ahead of the bytes, so the copy into the writer need not
    // reallocate.
    arguments.reserve(sizeof(std::uint32_t) + std::size_t(wavBytes.size()));
    arguments.bytes(std::span(reinterpret_cast<const std::uint8_t *>(wavBytes.constData()), std::size_t(wavBytes.size())));
    const EngineWireResult result = m_wire->call(MURMELO_WHISPER_CONVERT_AUDIO_BYTES_TO_SAMPLES, arguments.data());
    return decodeResult(result, [](murmelo::wire::Reader &reader) { return reader.floats(); });
}

QString EngineBindingsApiImpl::whisperEngineTranscribeAudio(const WhisperEngine &engine, const std::vector<float> &samples,
                                                            const std::optional<QString> &language)
{
    murmelo::wire::Writer arguments;
    // Headroom for the handle, the lengths and the language, plus the samples themselves.
    arguments.reserve(64 + samples.size() * sizeof(float));
    arguments.u64(engine.impl().handle());
    arguments.floats(samples);
    arguments.optionalString(language ? std::optional(language->toStdString()) : std::nullopt);

    // The handle is borrowed for the call: held so a release meanwhile cannot free it.
    const std::uint64_t handle = engine.impl().handle();
    m_wire->retainEngine(handle);
    // The destructor runs whether the call returns or throws, so each retain here is always
    // matched by one release.
    struct Release
    {
        EngineBindingsWire &wire;
        std::uint64_t handle;
        ~Release() { wire.releaseEngine(handle); }
    } release{*m_wire, handle};

    const EngineWireResult result = m_wire->call(MURMELO_WHISPER_TRANSCRIBE_AUDIO, arguments.data());
    return decodeResult(result, [](murmelo::wire::Reader &reader) { return QString::fromStdString(reader.string()); });
}
