#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The units' control flow under a real systemd: a private user manager, started
# in a mount namespace of its own, runs contrib/orvatrix@.{service,path} with a
# stand-in for the program that records each call and ends with the status the
# case asks for. What it shows: the path unit starts a run for the request file
# in either case of its name; after each run, whatever its end, the hand-over
# runs; a run that kept its requests (2, 3, 4) is retried after RestartSec
# while the path unit waits, not started again at once until the start limit
# stops both; a burst of request files does not hit the start limit; a run
# that ended its request file (1) is not retried; a start without a request
# file (the timer's) hands over too.
#
# The user manager cannot switch users, and this machine's sandbox cannot set up
# the service's namespaces, so the copies lose User=, Group= and the hardening
# block (from NoNewPrivileges= on): systemd-analyze security and the system-call
# check judge those. RestartSec becomes 2 s instead of 3 minutes.
#
#   check-units-live.sh SOURCE_DIR
#
# Needs root, unshare and a machine not booted with systemd (so that the private
# manager neither meets nor disturbs a running one); otherwise it skips (77).
set -eu
source=$1

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "${2:-}" != inside ]; then
  [ "$(id -u)" -eq 0 ] || skip "needs root to start a private systemd"
  [ ! -d /run/systemd/system ] || skip "this machine runs systemd: the private manager is started only where none runs"
  [ -x /lib/systemd/systemd ] || skip "systemd is not installed"
  command -v unshare >/dev/null 2>&1 || skip "unshare is missing"
  exec unshare -m --propagation private sh "$0" "$source" inside
fi

# Inside the mount namespace: /run/systemd/system makes the manager believe the
# machine was booted with systemd; the tmpfs keeps that to this namespace.
mkdir -p /run/systemd
mount -t tmpfs tmpfs /run/systemd || skip "cannot mount a private /run/systemd"
mkdir /run/systemd/system

work=$(mktemp -d "${TMPDIR:-/tmp}/orvatrix-units.XXXXXX")
manager=""
trap '[ -z "$manager" ] || kill "$manager" 2>/dev/null; rm -rf "$work"' EXIT INT TERM
mkdir -m 700 "$work/runtime"
mkdir -p "$work/config/systemd/user/orvatrix@.service.d" "$work/server/outbox"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
units=$work/config/systemd/user
calls=$work/calls
: >"$calls"
echo 0 >"$work/status"

# The stand-in: a run that ends with 0 or 1 retires the request file, as the
# program does; 2, 3 and 4 keep it.
cat >"$work/orvatrix" <<EOF
#!/bin/sh
echo "\$*" >>"$calls"
case \$1 in --hand-over) exit 0 ;; esac
status=\$(cat "$work/status")
case \$status in
  0 | 1) for name in REQFIL.IN reqfil.in; do [ ! -f "\$name" ] || mv "\$name" REQFIL.OLD; done ;;
esac
exit "\$status"
EOF
chmod +x "$work/orvatrix"
for unit in service path; do
  sed -e "s|/usr/bin/orvatrix|$work/orvatrix|g" -e '/^User=/d' -e '/^Group=/d' -e '/^NoNewPrivileges=/,$d' \
    "$source/contrib/orvatrix@.$unit" >"$units/orvatrix@.$unit"
done
printf '[Service]\nRestartSec=2s\n' >"$units/orvatrix@.service.d/test.conf"
printf '[Unit]\nDescription=the test\nDefaultDependencies=no\n' >"$units/orvatrix-test.target"

/lib/systemd/systemd --user --unit=orvatrix-test.target >"$work/manager.log" 2>&1 &
manager=$!
user() { systemctl --user "$@"; }
tries=0
until user is-system-running >/dev/null 2>&1 || [ "$(user is-system-running 2>/dev/null)" = degraded ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || { cat "$work/manager.log"; skip "the private systemd does not start here"; }
  sleep 0.2
done

instance=$(systemd-escape --path "$work/server")
service=orvatrix@$instance.service
path=orvatrix@$instance.path
user start "$path" || fail "$path does not start"

runs() { grep -vc -e '^--hand-over' "$calls" || true; }
hand_overs() { grep -c -e "^--hand-over $work/server/outbox/REQFIL.IMP\$" "$calls" || true; }
# wait_until SECONDS COMMAND...: polls until COMMAND succeeds.
wait_until() {
  limit=$(($1 * 5))
  shift
  polls=0
  until "$@"; do
    polls=$((polls + 1))
    [ "$polls" -lt "$limit" ] || return 1
    sleep 0.2
  done
}
settled() { [ "$(user show -p SubState --value "$service")" = dead ] || [ "$(user show -p SubState --value "$service")" = failed ]; }
path_active() { [ "$(user is-active "$path")" = active ] || fail "$path is $(user is-active "$path"): $1"; }

# 1. The BBS writes the request file in lower case; the run serves it.
: >"$calls"
echo 0 >"$work/status"
echo request >"$work/server/reqfil.in"
wait_until 10 test -f "$work/server/REQFIL.OLD" || fail "no run served reqfil.in"
wait_until 10 settled || fail "the run of reqfil.in did not end"
[ "$(runs)" -eq 1 ] && [ "$(hand_overs)" -eq 1 ] || fail "reqfil.in: $(runs) runs, $(hand_overs) hand-overs (want 1, 1)"
path_active "after a run that served"
echo "reqfil.in: 1 run, then 1 hand-over"

# 2. A burst: the BBS exports 8 messages one after the other, each as soon as
# the last was served; every one is served and the path unit stays.
: >"$calls"
for message in 1 2 3 4 5 6 7 8; do
  rm -f "$work/server/REQFIL.OLD"
  echo "request $message" >"$work/server/REQFIL.IN"
  wait_until 10 test -f "$work/server/REQFIL.OLD" || fail "burst: request $message was not served"
done
wait_until 10 settled || fail "burst: the last run did not end"
path_active "after a burst of 8 runs"
echo "a burst of 8 request files: $(runs) runs, $(hand_overs) hand-overs, the path unit active"

# 3. Runs that keep their requests: retried every RestartSec, the path unit
# waiting; then the cause goes and the next retry serves.
for status in 2 3 4; do
  : >"$calls"
  rm -f "$work/server/REQFIL.OLD"
  echo "$status" >"$work/status"
  echo request >"$work/server/REQFIL.IN"
  sleep 5
  count=$(runs)
  [ "$count" -ge 2 ] && [ "$count" -le 4 ] ||
    fail "exit status $status: $count runs in 5 s with RestartSec=2s (a tight loop makes more, no retry fewer)"
  [ "$(hand_overs)" -ge "$((count - 1))" ] || fail "exit status $status: $count runs but $(hand_overs) hand-overs"
  path_active "after runs that ended with $status"
  echo 0 >"$work/status"
  wait_until 10 test -f "$work/server/REQFIL.OLD" || fail "exit status $status: the retry after the cause went did not serve"
  wait_until 10 settled || fail "exit status $status: the serving retry did not end"
  echo "exit status $status: $count runs in 5 s, each handed over; the next retry served"
done

# 4. A run that ended with 1 retired its request file: no retry.
: >"$calls"
echo 1 >"$work/status"
echo request >"$work/server/REQFIL.IN"
wait_until 10 test -f "$work/server/REQFIL.OLD" || fail "no run for exit status 1"
sleep 4
[ "$(runs)" -eq 1 ] || fail "exit status 1: $(runs) runs (want 1, no retry)"
[ "$(user is-failed "$service")" = failed ] || fail "exit status 1: the service is $(user is-active "$service"), not failed"
path_active "after a run that failed"
echo "exit status 1: 1 run, not retried, the service failed"

# 5. A start without a request file, as the timer's: the run, then the hand-over.
: >"$calls"
echo 0 >"$work/status"
user start "$service" || fail "a start without a request file failed"
wait_until 10 settled || fail "the run without a request file did not end"
[ "$(runs)" -eq 1 ] && [ "$(hand_overs)" -eq 1 ] || fail "no request: $(runs) runs, $(hand_overs) hand-overs (want 1, 1)"
echo "no request file: 1 run, then 1 hand-over"
echo "PASS: units-live"
