#!/usr/bin/env bash
# Installs the build into a temporary prefix and packs it as a .deb, then checks
# that both lay Murmelo out as a desktop program.
#   check_install.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_file() { [[ -f $1 ]] || fail "missing $1"; }

check_tree() {
  local root=$1 prefix=$2
  local top=$root$prefix
  for f in bin/Murmelo bin/murmelo-engine-worker lib/murmelo/libApp.so lib/murmelo/libmurmelo-platform.so \
           share/applications/murmelo.desktop share/applications/murmelo-oauth-handler.desktop \
           share/metainfo/app.murmelo.Murmelo.metainfo.xml share/icons/hicolor/scalable/apps/murmelo.svg; do
    expect_file "$top/$f"
  done
  for size in 16 24 32 48 64 128 256 512; do
    local png=$top/share/icons/hicolor/${size}x${size}/apps/murmelo.png
    expect_file "$png"
    [[ -f $png ]] && ! file "$png" | grep -q "$size x $size" && fail "$png is not $size x $size"
  done
  # Private libraries stay out of the system's library folders and are found through the run path.
  [[ -z $(find "$top/lib" -maxdepth 1 -name '*.so*') ]] || fail "a library outside lib/murmelo"
  for program in "$top/bin/Murmelo" "$top/bin/murmelo-engine-worker"; do
    local libraries
    libraries=$(ldd "$program")
    if grep -q "not found" <<<"$libraries"; then fail "$program misses a library"; fi
    grep -q "$top/bin/../lib/murmelo/libApp.so" <<<"$libraries" || fail "$program does not load the installed libApp"
  done
  # The engine, when built over whisper.cpp, finds whisper's and ggml's libraries beside it.
  local engine=$top/lib/murmelo/libmurmelo_whisper.so
  if [[ -f $engine ]] && ldd "$engine" | grep -q "not found"; then fail "$engine misses a library"; fi
  if readelf -S "$top/lib/murmelo/libApp.so" >"$work/sections" && grep -q '\.debug_info' "$work/sections"; then fail "libApp.so is not stripped"; fi
  desktop-file-validate "$top/share/applications/murmelo.desktop" || fail "launcher entry"
  desktop-file-validate "$top/share/applications/murmelo-oauth-handler.desktop" || fail "sign-in handler entry"
  for key in Name Comment Exec Icon Categories StartupNotify; do
    grep -q "^$key=" "$top/share/applications/murmelo.desktop" || fail "launcher entry has no $key"
  done
  grep -qx "Exec=$prefix/bin/Murmelo %u" "$top/share/applications/murmelo-oauth-handler.desktop" \
    || fail "sign-in handler does not run $prefix/bin/Murmelo"
  appstreamcli validate --no-net --pedantic "$top/share/metainfo/app.murmelo.Murmelo.metainfo.xml" >"$work/appstream.log" 2>&1 \
    || { cat "$work/appstream.log" >&2; fail "AppStream metainfo"; }
}

echo "== cmake --install --strip into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log"
check_tree "" "$prefix"

echo "== cpack -G DEB"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log" >&2; fail "cpack"; exit 1; }
deb=$(ls "$work"/deb/murmelo_*.deb)
dpkg-deb -c "$deb" >"$work/listing"
awk '{print $6}' "$work/listing" >"$work/contents"
grep -qx './usr/bin/Murmelo' "$work/contents" || fail "the package has no /usr/bin/Murmelo"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depends_packages=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
linked_packages=()
# Every system library that the programs and private libraries name directly
# comes with a package the .deb depends on.
for binary in "$prefix/bin/Murmelo" "$prefix/bin/murmelo-engine-worker" "$prefix"/lib/murmelo/*.so*; do
  resolved=$(ldd "$binary")
  for needed in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # Our own libraries, and the dynamic loader that comes with libc6.
    [[ $needed == libApp.so || $needed == libmurmelo-platform.so || $needed == ld-linux* ]] && continue
    # whisper.cpp's libraries travel with the engine in the private folder (ggml's
    # backend modules have no run path: the engine has loaded what they need).
    [[ -e $prefix/lib/murmelo/$needed ]] && continue
    library=$(awk -v name="$needed" '$1 == name {print $3}' <<<"$resolved")
    owner=$(dpkg -S "$library" 2>/dev/null | head -1 | cut -d: -f1 || true)
    [[ -n $owner ]] || owner=$(dpkg -S "$(realpath "$library")" 2>/dev/null | head -1 | cut -d: -f1 || true)
    [[ -n $owner ]] || { fail "no package owns $needed ($library)"; continue; }
    grep -qxF "$owner" <<<"$depends_packages" || fail "Depends has no $owner (for $needed)"
    linked_packages+=("$owner")
  done
done
grep -q "qt6-translations-l10n" <<<"$depends" || fail "Depends has no Qt translations"
# Nothing more: every other package in Depends comes with a library that a file links.
for package in $depends_packages; do
  [[ $package == qt6-translations-l10n ]] && continue
  printf '%s\n' "${linked_packages[@]}" | grep -qxF "$package" || fail "Depends has $package, which no file links"
done
grep -qi "murmelo\|libapp" <<<"$depends" && fail "Depends names a library of the package itself"
# apt resolves every dependency from the distribution's archive.
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log" >&2; fail "apt cannot install the package"; }
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root" /usr

[[ $failures -eq 0 ]] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install and package: all checks passed"
