/*
 * Loads a model from the given path, runs whisper_full with no audio, frees the context, and
 * returns whisper_full's status.
 */
#include <whisper.h>

extern "C" int murmelo_link_check(const char *model)
{
    whisper_context *context = whisper_init_from_file_with_params(model, whisper_context_default_params());
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    const int result = whisper_full(context, params, nullptr, 0);
    whisper_free(context);
    return result;
}
