#!/usr/bin/env bash
# Runs a command on a private X server of its own size, under openbox with a
# band kept free at the bottom as a desktop panel keeps it:
#   with_screen.sh <width>x<height> <panel height> <command> [argument ...]
set -euo pipefail
size=$1 panel=$2
shift 2
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The server takes a free display itself and says which: runs side by side
# never pick the same one.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=$(tr -d '[:space:]' <"$work/display")
[[ -n $display ]] || { cat "$work/xvfb.log" >&2; exit 1; }
sed "s|<bottom>0</bottom>|<bottom>$panel</bottom>|" /etc/xdg/openbox/rc.xml >"$work/rc.xml"
DISPLAY=":$display" openbox --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  DISPLAY=":$display" xprop -root _NET_WORKAREA 2>/dev/null | grep -q CARDINAL && break
  sleep 0.1
done
status=0
DISPLAY=":$display" "$@" || status=$?
exit $status
