/*
 * Implements the single-producer, single-consumer ring with indices that only grow. A slot is
 * index & m_mask, and head minus tail is the fill level, which stays right even when size_t wraps.
 */
#include "app/audio/sample_ring_buffer.h"

#include <algorithm>
#include <bit>

SampleRingBuffer::SampleRingBuffer(size_t capacity)
    : m_buffer(std::bit_ceil(std::max<size_t>(capacity, 2))), m_mask(m_buffer.size() - 1)
{
}

size_t SampleRingBuffer::push(const float *samples, size_t count)
{
    const size_t head = m_head.load(std::memory_order_relaxed);
    const size_t tail = m_tail.load(std::memory_order_acquire);
    const size_t n = std::min(count, m_buffer.size() - (head - tail));
    const size_t start = head & m_mask;
    // Copies in two parts when the free space wraps: with 8 slots, head 14 and tail 9, three
    // samples go to slots 6, 7 and then 0.
    const size_t first = std::min(n, m_buffer.size() - start);
    std::copy_n(samples, first, m_buffer.begin() + static_cast<std::ptrdiff_t>(start));
    std::copy_n(samples + first, n - first, m_buffer.begin());
    // The release store publishes the copied samples before the consumer can see the new head.
    m_head.store(head + n, std::memory_order_release);
    if (n < count)
        m_dropped.fetch_add(count - n, std::memory_order_relaxed);
    return n;
}

size_t SampleRingBuffer::pop(float *out, size_t max)
{
    const size_t tail = m_tail.load(std::memory_order_relaxed);
    const size_t head = m_head.load(std::memory_order_acquire);
    const size_t n = std::min(max, head - tail);
    const size_t start = tail & m_mask;
    const size_t first = std::min(n, m_buffer.size() - start);
    std::copy_n(m_buffer.begin() + static_cast<std::ptrdiff_t>(start), first, out);
    std::copy_n(m_buffer.begin(), n - first, out + first);
    m_tail.store(tail + n, std::memory_order_release);
    return n;
}

void SampleRingBuffer::clear()
{
    m_tail.store(m_head.load(std::memory_order_acquire), std::memory_order_release);
}

uint64_t SampleRingBuffer::takeDropped()
{
    return m_dropped.exchange(0, std::memory_order_relaxed);
}
