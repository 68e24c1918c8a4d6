#!/usr/bin/env bash
# Checks the set-up scripts without root and without changing the machine:
# - the run list, with every package it pulls in, brings no service and none of
#   the tests' servers and tools;
# - an install that would remove a package installs nothing;
# - the restore step disables, with Debian's own helper in a stand-in root,
#   each user service an install newly enabled and keeps those enabled before,
#   and fails on one it left enabled;
# - the test services end every process started inside them, and a service
#   that does not start stops a run before its command, naming the service.
set -euo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
listed() { sed 's/#.*//' "$scripts/packages/$1" | xargs -n1; }

# --- The run list ---------------------------------------------------------
# Every package installing the run list may bring: each alternative of each
# dependency, recursively, without recommends.
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances $(listed run) 2>/dev/null | grep -v '^ ' | tr -d '<>' | sort -u >"$work/closure"
[[ $(wc -l <"$work/closure") -gt 50 ]] || fail "the run list's dependencies could not be read"
listed run | while read -r p; do grep -qx "$p" "$work/closure" || echo "$p"; done >"$work/unknown"
[[ ! -s $work/unknown ]] || fail "apt does not know: $(xargs <"$work/unknown")"

for p in $(listed test); do
  grep -qx "$p" "$work/closure" && fail "the run list brings $p, which only the tests need"
done

# A user or system service, a login autostart entry or a D-Bus-activated
# session service, from any package the run list brings that this machine has
# (the run list is installed wherever the tests run). Essential packages are on
# every Debian machine anyway.
installed=$( (dpkg-query -W -f='${Package} ${Status} ${Essential}\n' $(cat "$work/closure") 2>/dev/null || true) |
  awk '$4 == "installed" && $5 != "yes" {print $1}')
[[ -n $installed ]] || fail "none of the run list's packages is installed"
services=$(dpkg-query -L $installed 2>/dev/null |
  grep -E '^(/usr)?/lib/systemd/(user|system)/[^/]+\.(service|socket|timer|path)$|^/etc/xdg/autostart/|^/usr/share/dbus-1/services/' || true)
[[ -z $services ]] || fail "the run list brings services: $(dpkg-query -S $services | xargs)"

# --- No removals ----------------------------------------------------------
# An install that would remove a package (one the desktop runs) installs
# nothing and names the package that would go. A recording apt answers the
# simulation; the list holds a name no machine has installed.
mkdir -p "$work/lists" "$work/bin"
echo murmelo-absent-package >"$work/lists/run"
cat >"$work/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$work/apt-calls"
case " \$* " in *" -s "*) echo "Remv pipewire-media-session [0.4.2-3]" ;; esac
EOF
# Without root, install-deps calls apt through sudo.
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/apt-get" "$work/bin/sudo"
if PATH=$work/bin:$PATH MURMELO_PACKAGES_DIR=$work/lists MURMELO_APT_GET=$work/bin/apt-get \
  "$scripts/install-deps" run >/dev/null 2>"$work/errors"; then
  fail "an install that would remove a package succeeded"
fi
grep -q "would remove pipewire-media-session" "$work/errors" || fail "the refusal does not name the package: $(cat "$work/errors")"
grep -v -- ' -s ' "$work/apt-calls" | grep -q install && fail "apt installed anyway: $(cat "$work/apt-calls")"

# --- The restore step -----------------------------------------------------
# A machine in a folder, as Debian's helper knows it through DPKG_ROOT.
export DPKG_ROOT=$work/root
units=$DPKG_ROOT/usr/lib/systemd/user
mkdir -p "$units"
unit() { printf '[Unit]\nDescription=%s\n[Install]\n%s\n' "$1" "$2" >"$units/$1"; }
unit desktop-sound.socket "WantedBy=sockets.target"
unit desktop-sound.service "WantedBy=default.target"
unit test-sound.socket "WantedBy=sockets.target"
unit test-sound.service "WantedBy=default.target"
unit test-session.service $'WantedBy=test-sound.service\nAlias=session-manager.service'
helper() { DPKG_MAINTSCRIPT_PACKAGE=sound deb-systemd-helper --user "$@"; }
links() { find "$DPKG_ROOT/etc/systemd/user" -type l -printf '%P\n' | sort | xargs; }

# The desktop's own sound server, enabled by its package long before.
helper enable desktop-sound.socket desktop-sound.service
"$scripts/user-services" list >"$work/before"
# The install enables the tests' server and its session manager, with an alias,
# and enables again what was enabled, as an upgrade does.
helper enable test-sound.socket test-sound.service test-session.service desktop-sound.socket
[[ $(links) == *session-manager.service* ]] || fail "the stand-in install enabled no alias"
"$scripts/user-services" restore "$work/before" >"$work/restore.log" || fail "restore failed: $(cat "$work/restore.log")"

expected="default.target.wants/desktop-sound.service sockets.target.wants/desktop-sound.socket"
[[ $(links) == "$expected" ]] || fail "enabled after the restore: $(links); expected: $expected"
for u in test-sound.socket test-sound.service test-session.service; do
  grep -q "disabling $u" "$work/restore.log" || fail "the restore did not say it disables $u"
  # What a later upgrade's maintainer script asks before it enables again.
  helper --quiet was-enabled "$u" && fail "$u would be enabled again by an upgrade"
done
for u in desktop-sound.socket desktop-sound.service; do
  helper --quiet was-enabled "$u" || fail "$u, enabled before, is not enabled"
done

# Nothing newly enabled: the helper is not called at all.
printf '#!/bin/sh\necho "$@" >>"%s"\n' "$work/calls" >"$work/recording-helper"
chmod +x "$work/recording-helper"
"$scripts/user-services" list >"$work/before"
MURMELO_DEB_SYSTEMD_HELPER=$work/recording-helper "$scripts/user-services" restore "$work/before" >/dev/null ||
  fail "a restore with nothing to do failed"
[[ ! -e $work/calls ]] || fail "the helper was called with nothing to disable: $(cat "$work/calls")"

# A unit the helper cannot disable fails the restore, naming it, and the
# others are still disabled.
helper enable test-sound.socket test-sound.service
printf '#!/bin/sh\n[ "$3" = test-sound.socket ] && exit 1\nexec deb-systemd-helper "$@"\n' >"$work/failing-helper"
chmod +x "$work/failing-helper"
if MURMELO_DEB_SYSTEMD_HELPER=$work/failing-helper "$scripts/user-services" restore "$work/before" >/dev/null 2>"$work/errors"; then
  fail "a restore that could not disable a unit reported success"
fi
grep -q "could not disable test-sound.socket" "$work/errors" || fail "the failure does not name the unit: $(cat "$work/errors")"
[[ $(links) == *test-sound.service* ]] && fail "a failure stopped the restore of the other units"

# A link the helper keeps no state for: it exits 0 and leaves the link, and the
# restore fails, naming the unit.
unit hand-made.service "WantedBy=default.target"
ln -s /usr/lib/systemd/user/hand-made.service "$DPKG_ROOT/etc/systemd/user/default.target.wants/"
if "$scripts/user-services" restore "$work/before" >/dev/null 2>"$work/errors"; then
  fail "a restore that left a unit enabled reported success"
fi
grep -q "hand-made.service is still enabled" "$work/errors" || fail "the failure does not name the unit: $(cat "$work/errors")"

# --- The test services ----------------------------------------------------
# Their folder, and so every file of theirs, in this check's own.
services_tmp=$work/services
mkdir "$services_tmp"
in_services() { TMPDIR=$services_tmp "$scripts/test-services" run "$@"; }
# Processes of theirs still running (a zombie has no environment left).
left_running() {
  grep -lszF -- "$services_tmp/" /proc/[0-9]*/environ | sed 's|/proc/\([0-9]*\)/environ|\1|' | xargs
}

# A daemon started inside, paused, as a test's private server is when the
# test dies: it ends with the services.
# shellcheck disable=SC2016
in_services sh -c 'setsid -f sh -c "echo \$\$ >\"\$0\"; kill -STOP \$\$; sleep 600" "$1"
  for _ in $(seq 100); do
    [ -s "$1" ] && grep -q "^State:.*T" "/proc/$(cat "$1")/status" && exit 0
    sleep 0.1
  done
  exit 1' sh "$work/daemon" >/dev/null 2>"$work/errors" || fail "the paused daemon did not start: $(cat "$work/errors")"
daemon=$(cat "$work/daemon" 2>/dev/null || true)
state=$(awk '/^State:/ {print $2}' "/proc/${daemon:-none}/status" 2>/dev/null || true)
if [[ -n $state && $state != Z ]]; then
  fail "a paused daemon started inside the test services outlived them"
  kill -KILL "$daemon"
fi
[[ -z $(left_running) ]] || fail "processes of the test services outlived them: $(left_running)"
[[ -z $(ls -A "$services_tmp") ]] || fail "the test services left files: $(ls -A "$services_tmp")"

# A keyring that fails to start: the command does not run, and the output
# names the keyring with the end of its log.
mkdir "$work/failing"
printf '#!/bin/sh
echo "stand-in keyring: cannot unlock" >&2
exit 1
' >"$work/failing/gnome-keyring-daemon"
chmod +x "$work/failing/gnome-keyring-daemon"
if PATH=$work/failing:$PATH in_services sh -c 'echo ran' >"$work/output" 2>"$work/errors"; then
  fail "a run whose keyring failed to start succeeded"
fi
grep -q ran "$work/output" && fail "a run whose keyring failed to start ran its command"
grep -q "gnome-keyring-daemon.* did not start" "$work/errors" || fail "the failed start does not name the keyring: $(cat "$work/errors")"
grep -q "stand-in keyring: cannot unlock" "$work/errors" || fail "the failed start does not show the keyring's log: $(cat "$work/errors")"
[[ -z $(left_running) ]] || fail "processes of a failed start outlived it: $(left_running)"
[[ -z $(ls -A "$services_tmp") ]] || fail "a failed start left files: $(ls -A "$services_tmp")"

[[ $failures -eq 0 ]] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install-deps: all checks passed"
