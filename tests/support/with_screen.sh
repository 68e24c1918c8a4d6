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
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
    # openbox is not this shell's child: wait for it by its pid before its
    # log and cache go.
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  rm -rf "$work" || true
}
trap cleanup EXIT
show_logs() {
  for log in "$work"/*.log; do
    echo "--- $(basename "$log")" >&2
    cat "$log" >&2
  done
}

# The server takes a free display itself and says which: runs side by side
# never pick the same one.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=$(tr -d '[:space:]' <"$work/display")
[[ -n $display ]] || { show_logs; exit 1; }
export DISPLAY=":$display"

sed "s|<bottom>0</bottom>|<bottom>$panel</bottom>|" /etc/xdg/openbox/rc.xml >"$work/rc.xml"
# Every test here is about the window manager's frame and work area: the
# command runs only once openbox is in charge. Its cache is its own, not one
# shared with the runs beside it.
wm=$(XDG_CACHE_HOME="$work/cache" "$(dirname "$0")/start_openbox.sh" "$work/openbox.log" --config-file "$work/rc.xml") \
  || { cat "$work/xvfb.log" >&2; exit 1; }
pids+=("$wm")

status=0
"$@" || status=$?
if ((status != 0)); then
  kill -0 "$wm" 2>/dev/null || echo "with_screen.sh: openbox quit during the run" >&2
  show_logs
fi
exit $status
