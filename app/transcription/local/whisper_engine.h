#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class EngineBindingsApi;
class EngineBindingsWire;

// One native engine behind an opaque 64-bit handle. The handle is released
// through the library when the last copy of this object goes.
class WhisperEngineImpl
{
public:
    WhisperEngineImpl(std::uint64_t handle, std::uint32_t sizeFigure, std::shared_ptr<EngineBindingsWire> wire,
                      std::shared_ptr<EngineBindingsApi> api);
    WhisperEngineImpl(const WhisperEngineImpl &) = delete;
    WhisperEngineImpl &operator=(const WhisperEngineImpl &) = delete;
    ~WhisperEngineImpl();

    std::uint64_t handle() const { return m_handle; }
    std::uint32_t sizeFigure() const { return m_sizeFigure; }
    EngineBindingsWire &wire() const { return *m_wire; }
    EngineBindingsApi &api() const { return *m_api; }

private:
    std::uint64_t m_handle;
    std::uint32_t m_sizeFigure;
    std::shared_ptr<EngineBindingsWire> m_wire;
    std::shared_ptr<EngineBindingsApi> m_api;
};

class WhisperEngine
{
public:
    explicit WhisperEngine(std::shared_ptr<WhisperEngineImpl> impl) : m_impl(std::move(impl)) {}

    // The text of 16 kHz mono samples; no language means detect it.
    QString transcribeAudio(const std::vector<float> &samples, const std::optional<QString> &language) const;
    const WhisperEngineImpl &impl() const { return *m_impl; }

private:
    std::shared_ptr<WhisperEngineImpl> m_impl;
};
