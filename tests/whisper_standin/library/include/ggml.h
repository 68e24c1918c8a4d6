#ifndef GGML_STANDIN_H
#define GGML_STANDIN_H

#ifdef __cplusplus
extern "C" {
#endif

/* The loudest sample's magnitude; lives in libggml and leans on libggml-base. */
float ggml_standin_peak(const float *samples, int count);

/* A sample's magnitude; lives in libggml-base. */
float ggml_standin_magnitude(float sample);

#ifdef __cplusplus
}
#endif

#endif
