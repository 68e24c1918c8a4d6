#ifndef WHISPER_STANDIN_H
#define WHISPER_STANDIN_H

/* The part of whisper.cpp's interface that Murmelo's engine calls, with the
   voice-activity fields of 1.7.6 and later. */

#include "ggml.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Callers handle only pointers; its contents are defined in whisper.c. */
struct whisper_context;

enum whisper_sampling_strategy {
    WHISPER_SAMPLING_GREEDY,
    WHISPER_SAMPLING_BEAM_SEARCH
};

struct whisper_context_params {
    bool use_gpu;
};

struct whisper_full_params {
    enum whisper_sampling_strategy strategy;
    int n_threads;
    bool translate;
    bool no_context;
    bool print_special;
    bool print_progress;
    bool print_realtime;
    bool print_timestamps;
    const char *language;
    bool detect_language;
    /* When true, whisper_full fails unless vad_model_path names a readable file. */
    bool vad;
    const char *vad_model_path;
};

struct whisper_context_params whisper_context_default_params(void);
struct whisper_context *whisper_init_from_file_with_params(const char *path_model, struct whisper_context_params params);
void whisper_free(struct whisper_context *ctx);

struct whisper_full_params whisper_full_default_params(enum whisper_sampling_strategy strategy);
int whisper_full(struct whisper_context *ctx, struct whisper_full_params params, const float *samples, int n_samples);
int whisper_full_n_segments(struct whisper_context *ctx);
const char *whisper_full_get_segment_text(struct whisper_context *ctx, int i_segment);

#ifdef __cplusplus
}
#endif

#endif
