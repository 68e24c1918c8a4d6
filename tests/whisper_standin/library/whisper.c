/*
 * Loads no model and transcribes nothing. A context is only a text buffer, made when the model
 * path can be opened. whisper_full fills it with a summary of its inputs, and that summary is
 * returned as the only segment.
 */
#include "whisper.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Instead of words, the text says what reached the library: the number of
   samples, their peak (through ggml), the language and the voice-activity model. */
struct whisper_context {
    /* calloc zeroes it, so a new context has no segments until whisper_full succeeds. */
    char text[4096];
};

static int is_readable(const char *path)
{
    /* A null path counts as unreadable. */
    FILE *file = path ? fopen(path, "rb") : NULL;
    if (!file)
        return 0;
    fclose(file);
    return 1;
}

struct whisper_context_params whisper_context_default_params(void)
{
    struct whisper_context_params params = {true};
    return params;
}

struct whisper_context *whisper_init_from_file_with_params(const char *path_model, struct whisper_context_params params)
{
    (void)params;
    if (!is_readable(path_model))
        return NULL;
    /* NULL for an unreadable model, which callers must treat as a failed load. */
    return calloc(1, sizeof(struct whisper_context));
}

void whisper_free(struct whisper_context *ctx)
{
    free(ctx);
}

struct whisper_full_params whisper_full_default_params(enum whisper_sampling_strategy strategy)
{
    struct whisper_full_params params;
    /* Zeroing first leaves vad false and vad_model_path null unless the caller sets them. */
    memset(&params, 0, sizeof params);
    params.strategy = strategy;
    params.n_threads = 1;
    params.language = "en";
    return params;
}

int whisper_full(struct whisper_context *ctx, struct whisper_full_params params, const float *samples, int n_samples)
{
    /* Returns -1 and leaves the text of any earlier run in place. */
    if (params.vad && !is_readable(params.vad_model_path))
        return -1;
    /* For samples {0.1, -0.5, 0.2}, language "en" and vad off, the text reads " heard 3 samples,
       peak 0.50, language en, voice activity off ". snprintf cuts longer text to fit the buffer. */
    snprintf(ctx->text, sizeof ctx->text, " heard %d samples, peak %.2f, language %s, voice activity %s ", n_samples,
             ggml_standin_peak(samples, n_samples), params.language,
             params.vad ? params.vad_model_path : "off");
    return 0;
}

int whisper_full_n_segments(struct whisper_context *ctx)
{
    /* One segment after a successful run, zero before. */
    return ctx->text[0] ? 1 : 0;
}

const char *whisper_full_get_segment_text(struct whisper_context *ctx, int i_segment)
{
    /* Any other index gives an empty string rather than NULL. */
    return i_segment == 0 ? ctx->text : "";
}
