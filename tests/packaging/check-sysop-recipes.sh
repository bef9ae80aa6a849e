#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the README's and contrib/'s recipes for a sysop as they are written,
# against this build and the sample setup:
#
#   check-sysop-recipes.sh selftest  BUILD_DIR SOURCE_DIR   the README's three-line self-test
#   check-sysop-recipes.sh cron      BUILD_DIR SOURCE_DIR   the line of contrib/orvatrix.crontab
#   check-sysop-recipes.sh logrotate BUILD_DIR SOURCE_DIR   contrib/orvatrix.logrotate
#
# Only the installed paths are replaced: /usr/share/doc/orvatrix/examples by
# examples/demo, /usr/bin/orvatrix by this build's program, /var/lib/orvatrix
# by a scratch directory. Exit status 0 passed, 1 failed, 77 skipped.
set -eu

mode=$1
build=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvatrix-recipes.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The README's self-test: the indented lines after its heading.
check_selftest() {
  awk '/^\*\*A self-test without a BBS\.\*\*/ { on = 1; next }
       on && /^    / { print substr($0, 5); seen = 1; next }
       on && seen { exit }' "$source/README.md" >"$work/selftest"
  [ "$(wc -l <"$work/selftest")" -eq 3 ] || { cat "$work/selftest"; fail "the README's self-test is not three lines"; }
  echo "== the README's self-test:"
  cat "$work/selftest"
  sed "s|/usr/share/doc/orvatrix/examples|$source/examples/demo|g" "$work/selftest" >"$work/selftest.sh"
  (PATH=$build:$PATH TMPDIR=$work sh -e "$work/selftest.sh") >"$work/out" 2>&1 ||
    { cat "$work/out"; fail "the self-test failed"; }
  cat "$work/out"
  for line in 'SP N0CALL < REQFIL' 'Accepted > Information' 'SP N0BBS < REQFIL' 'N0CALL INFO \*\* OK \*\*'; do
    grep -q "^.*$line" "$work/out" || fail "the self-test does not show: $line"
  done
  [ "$(grep -c '^/EX$' "$work/out")" -eq 2 ] || fail "the self-test does not show the reply and the log, each ended"
}

# The crontab line's command, in a working directory without outbox/.
check_cron() {
  cp -pR "$source/examples/demo" "$work/server"
  grep -v -e '^#' -e '^$' "$source/contrib/orvatrix.crontab" | sed 's/^[^ ]* [^ ]* [^ ]* [^ ]* [^ ]* //' |
    sed -e "s|/usr/bin/orvatrix|$build/orvatrix|g" -e "s|/var/lib/orvatrix|$work/server|g" >"$work/cron.sh"
  echo "== the crontab line's command:"
  cat "$work/cron.sh"
  sh "$work/cron.sh" >"$work/out" 2>&1 || { cat "$work/out"; fail "the crontab line's command failed"; }
  [ -f "$work/server/outbox/REQFIL.IMP" ] || { cat "$work/out"; fail "the crontab line did not hand over into outbox/"; }
  grep -q '^SP K1ABC@W1BBS' "$work/server/outbox/REQFIL.IMP" || fail "the hand-over file holds no reply"
  grep -q 'ORVA log >' "$work/server/outbox/REQFIL.IMP" || fail "the hand-over file holds no request log"
  [ ! -e "$work/server/REQFIL.OUT" ] || fail "replies were left in REQFIL.OUT"
  [ -f "$work/server/REQFIL.OLD" ] || fail "the request file was not served"
}

# The logrotate snippet on a scratch working directory, as its owner.
check_logrotate() {
  logrotate=$(command -v logrotate || echo /usr/sbin/logrotate)
  [ -x "$logrotate" ] || { echo "SKIP: logrotate is missing: the snippet is not tried"; exit 77; }
  mkdir "$work/server"
  printf '*** Orvatrix *** Execution error # 76\r\nPath not found\r\n' >"$work/server/ERROR.LOG"
  printf 'SRV>:a line of a cron run\n' >"$work/server/orvatrix-cron.log"
  cp "$work/server/ERROR.LOG" "$work/error.before"
  sed -e "s|/var/lib/orvatrix|$work/server|g" -e "s|^\(\s*su\) .*|\1 $(id -un) $(id -gn)|" \
    "$source/contrib/orvatrix.logrotate" >"$work/orvatrix.logrotate"
  chmod 0644 "$work/orvatrix.logrotate"
  "$logrotate" -f -s "$work/state" "$work/orvatrix.logrotate" >"$work/out" 2>&1 ||
    { cat "$work/out"; fail "logrotate refused the snippet"; }
  [ ! -e "$work/server/ERROR.LOG" ] || fail "ERROR.LOG was not rotated, or a new one was made"
  cmp -s "$work/server/ERROR.LOG.1" "$work/error.before" || fail "ERROR.LOG.1 is not the rotated ERROR.LOG"
  [ -f "$work/server/orvatrix-cron.log.1" ] || fail "orvatrix-cron.log was not rotated"
  [ ! -e "$work/server/orvatrix-fbb.log.1" ] || fail "a missing orvatrix-fbb.log was rotated"
  echo "== rotated:"
  ls "$work/server"
}

case $mode in
  selftest) check_selftest ;;
  cron) check_cron ;;
  logrotate) check_logrotate ;;
  *) fail "unknown check $mode" ;;
esac
echo "PASS: $mode"
