/*
 * Finds the largest absolute sample, asking libggml-base for each magnitude.
 */
#include "ggml.h"

float ggml_standin_peak(const float *samples, int count)
{
    /* A count of zero or less returns 0. */
    float peak = 0;
    int i;
    for (i = 0; i < count; ++i) {
        const float magnitude = ggml_standin_magnitude(samples[i]);
        if (magnitude > peak)
            peak = magnitude;
    }
    return peak;
}
