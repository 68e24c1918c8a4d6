#include "ggml.h"

float ggml_standin_magnitude(float sample)
{
    return sample < 0 ? -sample : sample;
}
