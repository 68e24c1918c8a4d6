#pragma once

// The serial form shared by the engine boundary and the worker's pipe: values
// one after another, lengths and counts as 32-bit numbers, a string as its UTF-8
// bytes, an optional value as one byte (1 present, 0 absent) and then the value.
// Numbers and floats are in the machine's byte order, which is little-endian on
// every machine the app runs on.

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace murmelo::wire {

static_assert(std::endian::native == std::endian::little, "the serial form is little-endian");

class MalformedMessage : public std::runtime_error
{
public:
    MalformedMessage() : std::runtime_error("Malformed message") {}
};

class Writer
{
public:
    void reserve(std::size_t bytes) { m_data.reserve(bytes); }

    void u8(std::uint8_t value) { m_data.push_back(value); }
    void boolean(bool value) { u8(value ? 1 : 0); }
    void u32(std::uint32_t value) { raw(&value, sizeof value); }
    void u64(std::uint64_t value) { raw(&value, sizeof value); }

    void string(std::string_view text) { bytes(std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size())); }

    void bytes(std::span<const std::uint8_t> data)
    {
        u32(checkedLength(data.size()));
        raw(data.data(), data.size());
    }

    void floats(std::span<const float> samples)
    {
        u32(checkedLength(samples.size()));
        raw(samples.data(), samples.size_bytes());
    }

    void optionalString(const std::optional<std::string> &text)
    {
        boolean(text.has_value());
        if (text)
            string(*text);
    }

    const std::vector<std::uint8_t> &data() const { return m_data; }
    std::vector<std::uint8_t> take() { return std::move(m_data); }

private:
    static std::uint32_t checkedLength(std::size_t size)
    {
        if (size > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("Value too large to serialise");
        return static_cast<std::uint32_t>(size);
    }

    void raw(const void *source, std::size_t size)
    {
        const auto *bytes = static_cast<const std::uint8_t *>(source);
        m_data.insert(m_data.end(), bytes, bytes + size);
    }

    std::vector<std::uint8_t> m_data;
};

// Reads what Writer wrote; any read past the end throws MalformedMessage.
class Reader
{
public:
    explicit Reader(std::span<const std::uint8_t> data) : m_data(data) {}

    std::uint8_t u8()
    {
        std::uint8_t value;
        raw(&value, sizeof value);
        return value;
    }

    bool boolean()
    {
        const std::uint8_t value = u8();
        if (value > 1)
            throw MalformedMessage();
        return value == 1;
    }

    std::uint32_t u32()
    {
        std::uint32_t value;
        raw(&value, sizeof value);
        return value;
    }

    std::uint64_t u64()
    {
        std::uint64_t value;
        raw(&value, sizeof value);
        return value;
    }

    // A view into the reader's buffer; valid as long as that buffer.
    std::span<const std::uint8_t> bytes()
    {
        const std::uint32_t length = u32();
        return take(length);
    }

    std::string string()
    {
        const auto view = bytes();
        return std::string(reinterpret_cast<const char *>(view.data()), view.size());
    }

    std::vector<float> floats()
    {
        const std::uint32_t count = u32();
        const auto view = take(std::size_t(count) * sizeof(float));
        std::vector<float> samples(count);
        // An empty vector may have no storage at all, which memcpy must not see.
        if (count > 0)
            std::memcpy(samples.data(), view.data(), view.size());
        return samples;
    }

    std::optional<std::string> optionalString()
    {
        if (!boolean())
            return std::nullopt;
        return string();
    }

    bool atEnd() const { return m_position == m_data.size(); }

    // Trailing bytes mean the two sides disagree on the form.
    void expectEnd() const
    {
        if (!atEnd())
            throw MalformedMessage();
    }

private:
    std::span<const std::uint8_t> take(std::size_t size)
    {
        if (size > m_data.size() - m_position)
            throw MalformedMessage();
        const auto view = m_data.subspan(m_position, size);
        m_position += size;
        return view;
    }

    void raw(void *target, std::size_t size)
    {
        const auto view = take(size);
        std::memcpy(target, view.data(), size);
    }

    std::span<const std::uint8_t> m_data;
    std::size_t m_position = 0;
};

}
