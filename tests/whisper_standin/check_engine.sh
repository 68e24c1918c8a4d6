#!/usr/bin/env bash
# Builds the on-device engine over a stand-in of an installed whisper.cpp, shared
# and static, in fresh build folders, and checks that whisper's and ggml's
# libraries sit beside it in the build folder, the install and the .deb, and
# that a worker loads it with no LD_LIBRARY_PATH, from the build folder and
# installed, and gets an answer through the engine's dispatcher.
#   check_engine.sh <source folder> <Murmelo's build folder> <murmelo_ask_worker>
set -euo pipefail
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
ask_worker=$3
# A fixed place inside the build folder, so that ccache finds the objects of the last run.
work=$build/whisper-standin
rm -rf "$work"
mkdir -p "$work"
unset LD_LIBRARY_PATH
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/murmelo-ccache}
export CCACHE_BASEDIR=$source CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
failures=0
fail() { echo "FAIL ($variant): $*" >&2; failures=$((failures + 1)); }
run() { "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log" >&2; echo "failed: $*" >&2; exit 1; }; }
# The worker's answer on standard output; what it printed besides goes to worker.log.
ask() { "$ask_worker" "$@" 2>"$work/worker.log" || true; }
fail_answer() { fail "$1 answered: $answer"; cat "$work/worker.log" >&2; }
runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }

# Murmelo as installed: the worker in bin/, its libraries in lib/murmelo/.
run cmake --install "$build" --prefix "$work/murmelo"
echo "a model" >"$work/model.bin"
echo "a voice-activity model" >"$work/vad.bin"
python3 - "$work/one-second.wav" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(16000)
    out.writeframes(b"".join(struct.pack("<h", 16384 if i % 40 < 20 else -8192) for i in range(16000)))
PY
whisper_libraries=(libwhisper.so.1 libggml.so.0 libggml-base.so.0)

for variant in shared static; do
  echo "== $variant whisper.cpp stand-in"
  dir=$work/$variant
  shared=$([[ $variant == shared ]] && echo ON || echo OFF)
  run cmake -S "$source/tests/whisper_standin/library" -B "$dir/whisper-build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared
  run cmake --build "$dir/whisper-build"
  run cmake --install "$dir/whisper-build" --prefix "$dir/whisper"
  if [[ $variant == shared && -n $(runpath "$dir/whisper/lib/libwhisper.so.1") ]]; then
    fail "the stand-in's libwhisper has a run path; it must not, as whisper.cpp's install has none"
  fi

  # Only the engine is built; the worker and its libraries are the ones installed above.
  run cmake -S "$source" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_PREFIX_PATH="$dir/whisper" -DMURMELO_WITH_WHISPER_CPP=ON -DMURMELO_WHISPER_VAD_MODEL="$work/vad.bin" \
    -DMURMELO_BUILD_TESTS=OFF -DMURMELO_BUILD_BENCH=OFF
  run cmake --build "$dir/build" --target murmelo_whisper -j"${MURMELO_BUILD_JOBS:-$(nproc)}"
  cp -a "$work/murmelo" "$dir/prefix"
  run cmake --install "$dir/build" --component engine --prefix "$dir/prefix"

  # The .deb's share of the engine, packed alone.
  run cpack -G DEB --config "$dir/build/CPackConfig.cmake" -B "$dir/deb" \
    -D CPACK_COMPONENTS_ALL=engine -D CPACK_DEB_COMPONENT_INSTALL=ON
  dpkg-deb -x "$dir"/deb/*.deb "$dir/deb/root"

  built=$dir/build/lib/murmelo
  installed=$dir/prefix/lib/murmelo
  packed=$dir/deb/root/usr/lib/murmelo
  for engine in "$built/libmurmelo_whisper.so" "$installed/libmurmelo_whisper.so" "$packed/libmurmelo_whisper.so"; do
    [[ $(runpath "$engine") == '$ORIGIN' ]] || fail "$engine's run path is '$(runpath "$engine")', not \$ORIGIN"
  done
  for library in "${whisper_libraries[@]}"; do
    for folder in "$built" "$installed" "$packed"; do
      if [[ $variant == shared && ! -f $folder/$library ]]; then fail "no $library in $folder"; fi
      if [[ $variant == static && -e $folder/$library ]]; then fail "$library in $folder, though whisper.cpp is static"; fi
    done
  done

  expected=$'initialized\ntext: '"heard 16000 samples, peak 0.50, language en, voice activity $installed/vad.bin"
  answer=$(ask "$dir/prefix/bin/murmelo-engine-worker" "$work/model.bin" "$installed/vad.bin" "$work/one-second.wav")
  [[ $answer == "$expected" ]] || fail_answer "the installed worker over the installed engine"
  answer=$(ask "$build/bin/murmelo-engine-worker" "$work/model.bin" "$installed/vad.bin" "$work/one-second.wav" \
    --engine-library "$built/libmurmelo_whisper.so")
  [[ $answer == "$expected" ]] || fail_answer "the worker over the engine in its build folder"

  if [[ $variant == shared ]]; then
    # A library that went missing: the load fails and says which.
    rm "$installed/libggml-base.so.0"
    answer=$(ask "$dir/prefix/bin/murmelo-engine-worker" "$work/model.bin" "$installed/vad.bin" "$work/one-second.wav")
    [[ $answer == "error: Exception: Failed to initialize Whisper service: "*"libggml-base.so.0: cannot open shared object file"* ]] \
      || fail_answer "the installed worker without libggml-base.so.0"
  fi
done

[[ $failures -eq 0 ]] || { echo "$failures check(s) failed" >&2; exit 1; }
rm -rf "$work"
echo "engine over whisper.cpp: all checks passed"
