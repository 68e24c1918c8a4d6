/*
 * Tests SampleRingBuffer, a float ring whose capacity is rounded up from the request. Push accepts
 * only what fits and counts the rest as dropped, and pop returns the stored samples in order. A
 * second test has one producer thread and one consumer thread pass 200000 samples through a small
 * ring; with the producer retrying, every sample arrives once and in order.
 */
#include "app/audio/sample_ring_buffer.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(SampleRingBuffer, WrapsAroundAndDropsWhatDoesNotFit)
{
    SampleRingBuffer ring(6);
    // A request for 6 is rounded up to a capacity of 8.
    EXPECT_EQ(ring.capacity(), 8u);
    const std::vector<float> first = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ring.push(first.data(), first.size()), 6u);
    std::vector<float> out(8);
    EXPECT_EQ(ring.pop(out.data(), 4), 4u);
    // Six more: two wrap around past the end, the last two do not fit.
    const std::vector<float> second = {7, 8, 9, 10, 11, 12};
    EXPECT_EQ(ring.push(second.data(), second.size()), 6u);
    // After 6 in, 4 out and 6 in, the ring holds 8 of 8. None of these 3 fit, all 3 count as
    // dropped, and takeDropped then resets the count to 0.
    EXPECT_EQ(ring.push(second.data(), 3), 0u);
    EXPECT_EQ(ring.takeDropped(), 3u);
    EXPECT_EQ(ring.takeDropped(), 0u);
    EXPECT_EQ(ring.pop(out.data(), out.size()), 8u);
    // The two survivors of the first push come out before the six from the second.
    EXPECT_EQ(out, (std::vector<float>{5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(ring.pop(out.data(), out.size()), 0u);
}

TEST(SampleRingBuffer, HandsEverySampleAcrossThreadsInOrder)
{
    SampleRingBuffer ring(256);
    constexpr int total = 200000;
    std::thread producer([&] {
        float next = 0;
        while (next < total) {
            float block[37];
            int count = 0;
            for (; count < 37 && next + count < total; ++count)
                block[count] = next + count;
            // Retry what did not fit, as a producer that must not lose samples would.
            size_t pushed = 0;
            while (pushed < size_t(count))
                pushed += ring.push(block + pushed, size_t(count) - pushed);
            next += count;
        }
    });
    std::vector<float> received;
    received.reserve(total);
    std::vector<float> out(64);
    while (received.size() < size_t(total)) {
        const size_t n = ring.pop(out.data(), out.size());
        // n is 0 whenever the ring is empty; the loop keeps polling until the producer catches up.
        received.insert(received.end(), out.begin(), out.begin() + long(n));
    }
    producer.join();
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(received[i], float(i)) << i;
}
