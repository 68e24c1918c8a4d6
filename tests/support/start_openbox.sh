#!/usr/bin/env bash
# Starts openbox on $DISPLAY and prints its pid once it is in charge: it owns
# the screen and has published the work area.
#   start_openbox.sh <log file> [openbox argument ...]
# An openbox that quits on starting, or never gets there on a loaded machine,
# is started again; after three tries the log goes to stderr and it fails.
set -euo pipefail
log=$1
shift

in_charge() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" \
    && xprop -root _NET_WORKAREA 2>/dev/null | grep -q CARDINAL
}

for attempt in 1 2 3; do
  echo "openbox, start $attempt" >>"$log"
  openbox "$@" >>"$log" 2>&1 </dev/null &
  wm=$!
  for _ in $(seq 300); do
    if in_charge; then
      echo "$wm"
      exit 0
    fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  kill "$wm" 2>/dev/null || true
  wait "$wm" 2>/dev/null || true
done
echo "start_openbox.sh: openbox did not take charge of $DISPLAY" >&2
cat "$log" >&2
exit 1
