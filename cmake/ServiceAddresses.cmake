# Addresses of outside services, fixed at build time. Services also take them
# through their constructors so tests point them at local fakes.
set(MURMELO_BACKEND_URL "https://api.murmelo.app" CACHE STRING "Back-end base address")
set(MURMELO_CLOUD_TRANSCRIPTION_URL "https://api.murmelo.app" CACHE STRING "Cloud transcription base address")
set(MURMELO_MODEL_HUB_URL "https://huggingface.co" CACHE STRING "Model hub base address")
set(MURMELO_UPDATE_FEED_HOST "https://murmelo.app" CACHE STRING "Static-file host of the update feed (/release/<platform>/appcast.xml)")
set(MURMELO_CRASH_REPORT_URL "" CACHE STRING "Crash-report address; empty turns crash reports off")
set(MURMELO_OPENAI_BASE_URL "https://api.openai.com/v1" CACHE STRING "OpenAI API base address")
set(MURMELO_MISTRAL_BASE_URL "https://api.mistral.ai/v1" CACHE STRING "Mistral API base address")
set(MURMELO_DEEPGRAM_BASE_URL "https://api.deepgram.com/v1" CACHE STRING "Deepgram API base address")
