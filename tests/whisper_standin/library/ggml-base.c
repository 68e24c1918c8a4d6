#include "ggml.h"

/* A global variable, as ggml has: code that writes it goes into a shared
   library only when compiled position-independent. */
int ggml_standin_calls;

float ggml_standin_magnitude(float sample)
{
    ++ggml_standin_calls;
    return sample < 0 ? -sample : sample;
}
