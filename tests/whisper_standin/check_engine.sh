#!/usr/bin/env bash
# Builds the on-device engine over stand-ins of an installed whisper.cpp in fresh
# build folders: shared, static, and laid out as 1.7.6 to 1.8.2 (ggml's libraries
# without a version, whisper's package file naming no ggml). Checks that
# whisper's and ggml's libraries sit beside it in the build folder, the install
# and the .deb, and that a worker loads it with no LD_LIBRARY_PATH, from the
# build folder and installed, and gets an answer through the engine's dispatcher.
# Then configures Murmelo alone over broken installs: each leaves the engine out
# with one warning saying what is wrong, is an error when the engine is asked
# for, and is not looked at when it is turned off. Last, configures a folder as an
# earlier Murmelo left it, with MURMELO_WITH_WHISPER_CPP a BOOL option: its value
# counts as AUTO, one given on the command line as given.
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
# A stand-in whisper.cpp built with the given options, installed in <folder>/whisper.
standin() {
  local folder=$1
  shift
  run cmake -S "$source/tests/whisper_standin/library" -B "$folder/whisper-build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
  run cmake --build "$folder/whisper-build"
  run cmake --install "$folder/whisper-build" --prefix "$folder/whisper"
}
libraries_of() {
  case $1 in
    shared) echo libwhisper.so.1 libggml.so.0 libggml-base.so.0 ;;
    old) echo libwhisper.so.1 libggml.so libggml-base.so ;;
  esac
}

for variant in shared old static; do
  echo "== $variant whisper.cpp stand-in"
  dir=$work/$variant
  case $variant in
    shared) standin "$dir" -DBUILD_SHARED_LIBS=ON ;;
    old) standin "$dir" -DBUILD_SHARED_LIBS=ON -DSTANDIN_OLD_LAYOUT=ON ;;
    static) standin "$dir" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON ;;
  esac
  read -ra whisper_libraries <<<"$(libraries_of $variant)"
  if [[ $variant != static && -n $(runpath "$dir/whisper/lib/libwhisper.so.1") ]]; then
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
  for folder in "$built" "$installed" "$packed"; do
    for library in "${whisper_libraries[@]}"; do
      [[ -f $folder/$library ]] || fail "no $library in $folder"
    done
    if [[ $variant == static ]] && compgen -G "$folder/lib[wg]*.so*" >/dev/null; then
      fail "$(cd "$folder" && echo lib[wg]*.so*) in $folder, though whisper.cpp is static"
    fi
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

# Murmelo configured alone, in one build folder, over installs that cannot make an engine.
echo "== broken whisper.cpp installs"
variant=broken
broken=$work/broken
configured=$work/configured
mkdir -p "$broken"
cp -a "$work/shared/whisper" "$broken/no-header"
rm "$broken/no-header/include/whisper.h"
cp -a "$work/shared/whisper" "$broken/no-ggml-library"
rm "$broken/no-ggml-library"/lib/libggml-base.so*
# ggml installed apart, in a prefix of its own.
cp -a "$work/shared/whisper" "$broken/whisper"
mkdir -p "$broken/ggml/lib/cmake" "$broken/ggml/include"
mv "$broken/whisper"/lib/libggml* "$broken/ggml/lib/"
mv "$broken/whisper/lib/cmake/ggml" "$broken/ggml/lib/cmake/"
mv "$broken/whisper/include/ggml.h" "$broken/ggml/include/"
standin "$work/no-pic" -DBUILD_SHARED_LIBS=OFF

# configure <prefix path> [cmake arguments]: the output, on one line, in $said.
configure() {
  rm -rf "$configured/whisper-cpp-probe"
  status=0
  cmake -S "$source" -B "$configured" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH="$1" \
    "${@:2}" -DMURMELO_WHISPER_VAD_MODEL="$work/vad.bin" \
    -DMURMELO_BUILD_TESTS=OFF -DMURMELO_BUILD_BENCH=OFF >"$work/configure.log" 2>&1 || status=$?
  said=$(tr -s ' \n' ' ' <"$work/configure.log")
  warnings=$(grep -c '^CMake Warning' "$work/configure.log" || true)
}
fail_configure() { fail "$1"; cat "$work/configure.log" >&2; }
not_looked_at() {
  [[ $status -eq 0 && $warnings -eq 0 && $said != *whisper.cpp* && ! -e $configured/whisper-cpp-probe ]] \
    || fail_configure "whisper.cpp was looked at${1:-}"
}
has_engine() { grep -q '^build lib/murmelo/libmurmelo_whisper\.so:' "$configured/build.ninja"; }

while IFS='|' read -r case prefix reason; do
  variant=$case
  configure "$prefix" -DMURMELO_WITH_WHISPER_CPP=AUTO
  if [[ $status -ne 0 ]]; then fail_configure "the configure stopped"; continue; fi
  [[ $warnings -eq 1 && $said == *"cannot be used: "*"$reason"*"The on-device engine is left out."* ]] \
    || fail_configure "not one warning saying '$reason'"
  ! has_engine || fail "the engine is built"
done <<EOF
no header|$broken/no-header|was found but not its header whisper.h
no ggml library|$broken/no-ggml-library|Could not find GGML_BASE_LIBRARY
ggml apart, not on the path|$broken/whisper|ggml, which it needs, was not found
static without PIC|$work/no-pic/whisper|build whisper.cpp with -DCMAKE_POSITION_INDEPENDENT_CODE=ON
EOF

variant="engine asked for"
configure "$broken/no-header" -DMURMELO_WITH_WHISPER_CPP=ON
[[ $status -ne 0 && $said == *"CMake Error"*"not its header whisper.h"* ]] || fail_configure "no error saying what is wrong"
variant="engine turned off"
configure "$broken/no-header" -DMURMELO_WITH_WHISPER_CPP=OFF
not_looked_at
variant="ggml apart, both on the path"
configure "$broken/whisper;$broken/ggml" -DMURMELO_WITH_WHISPER_CPP=AUTO
[[ $status -eq 0 && $warnings -eq 0 ]] || fail_configure "the configure warned or stopped"
has_engine || fail "no engine is built"
grep -q "$broken/ggml/lib/libggml-base.so.0" "$configured/build.ninja" || fail "ggml's libraries are not copied beside the engine"

# The folder as an earlier Murmelo left it: MURMELO_WITH_WHISPER_CPP was a BOOL
# option, which wrote its value and its help text into the cache.
old_entry() {
  python3 - "$configured/CMakeCache.txt" "$1" <<'PY'
import re, sys
path, value = sys.argv[1:]
with open(path) as cache:
    text = cache.read()
old = "//Build libmurmelo_whisper over the installed whisper.cpp\nMURMELO_WITH_WHISPER_CPP:BOOL=" + value + "\n"
text, count = re.subn(r"^(//.*\n)*MURMELO_WITH_WHISPER_CPP:.*\n", lambda _: old, text, flags=re.M)
assert count == 1, "no MURMELO_WITH_WHISPER_CPP in " + path
with open(path, "w") as cache:
    cache.write(text)
PY
}
variant="old folder left OFF, whisper.cpp installed since"
old_entry OFF
configure "$work/shared/whisper"
[[ $status -eq 0 && $warnings -eq 0 && $said == *"MURMELO_WITH_WHISPER_CPP is now AUTO"* ]] \
  || fail_configure "the old entry did not become AUTO"
has_engine || fail "no engine is built"
variant="old folder left ON, whisper.cpp broken since"
old_entry ON
configure "$broken/no-header"
[[ $status -eq 0 && $warnings -eq 1 && $said == *"not its header whisper.h"* ]] \
  || fail_configure "not one warning saying what is wrong"
variant="old folder, OFF given on the command line"
old_entry OFF
configure "$work/shared/whisper" -DMURMELO_WITH_WHISPER_CPP:BOOL=OFF
not_looked_at
configure "$work/shared/whisper"
not_looked_at " on the next configure"

[[ $failures -eq 0 ]] || { echo "$failures check(s) failed" >&2; exit 1; }
rm -rf "$work"
echo "engine over whisper.cpp: all checks passed"
