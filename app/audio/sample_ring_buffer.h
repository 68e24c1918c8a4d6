#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Hands samples from the audio thread (the one producer) to the UI thread (the
// one consumer) without locks: each side owns one index and publishes it with
// release/acquire ordering. When the consumer falls behind, new samples are
// dropped and counted rather than overwriting unread ones.
class SampleRingBuffer
{
public:
    // The capacity is rounded up to a power of two.
    explicit SampleRingBuffer(size_t capacity);

    // Producer side: copies as many samples as fit and answers that count.
    size_t push(const float *samples, size_t count);
    // Consumer side: moves up to `max` samples into `out` and answers the count.
    size_t pop(float *out, size_t max);
    // Consumer side: forgets every unread sample.
    void clear();
    // Samples the producer had to drop since the last call (consumer side).
    uint64_t takeDropped();

    size_t capacity() const { return m_buffer.size(); }

private:
    std::vector<float> m_buffer;
    size_t m_mask;
    alignas(64) std::atomic<size_t> m_head{0};
    alignas(64) std::atomic<size_t> m_tail{0};
    alignas(64) std::atomic<uint64_t> m_dropped{0};
};
