#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The BBS integration test: whole runs of orvatrix on the sample BBS and on the
# awkward cases under cases/, each output imported into a fresh scratch LinFBB,
# and what the BBS stored compared with what the output says: count, addressee,
# route, sender, subject, and the body to the byte.
#
#   run-interop.sh ORVATRIX CHECKER CASES DEMO LOOPBACK
#
# ORVATRIX is the program, CHECKER the orvatrix_interop_check program, CASES the
# directory of the cases, DEMO the sample BBS (examples/demo) and LOOPBACK the
# library that keeps the BBS's telnet port on the loopback where no private
# network namespace can be made (linfbb.sh). One case (or a
# few) can be chosen with ORVATRIX_INTEROP_CASES="demo files"; with
# ORVATRIX_INTEROP_KEEP=1 the scratch directory is left for inspection.
#
# Every case directory holds case.sh, sourced in a subshell after the sample BBS
# and the case's overlay/ are copied into the server directory ($work). It sets
#   OUTPUTS   the files (relative to $work) that the runs must leave; each is
#             imported alone into a fresh BBS, and all of them, in this order,
#             once more in one import
# and may define the functions
#   prepare   makes fixture files in $work (the current directory)
#   serve     the runs (default: one run of orvatrix that ends regularly)
#   check     the imports and comparisons (default: as said for OUTPUTS)
# with the helpers below (orvatrix_run, check_import, fixture_bytes, ...).
# Exit status 0 when every case passed, 1 when one failed, 77 when the test
# cannot run here (no xfbbd, or no way to keep it off the network).
set -eu

absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
orvatrix=$(absolute "$1") checker=$(absolute "$2") cases=$(absolute "$3") demo=$(absolute "$4")
loopback=$(absolute "$5")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/linfbb.sh"

LINFBB_XFBBD=$(linfbb_program)
if [ -z "$LINFBB_XFBBD" ]; then
  echo "SKIPPED: xfbbd is not installed; the BBS integration test needs LinFBB (Debian package fbb)"
  exit 77
fi
if ! linfbb_choose_isolation "$loopback"; then
  echo "SKIPPED: neither a private network namespace (unshare -n) nor $loopback keeps the BBS's telnet port off the network"
  exit 77
fi
echo "LinFBB: $LINFBB_XFBBD, isolated by $LINFBB_ISOLATION"

# The scratch directory: under /tmp, because the BBS takes paths of at most 40
# characters, and with a lower-case name, because the BBS writes its forward file
# under the lower-cased name it is given.
root=/tmp/orvatrix-interop-$(od -An -N4 -tx1 /dev/urandom | tr -d ' \n')
mkdir -m 700 "$root"
case_pids=
cleanup() {
  # A case stops its BBS when it is ended (its EXIT trap); every BBS ends after
  # its lifetime in any event.
  for pid in $case_pids; do kill -TERM "$pid" 2>/dev/null || true; done
  wait
  if [ -n "${ORVATRIX_INTEROP_KEEP:-}" ]; then
    echo "scratch directory kept: $root"
  else
    rm -rf "$root"
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The call of every scratch BBS: the sample BBS's Setup.BbsCall, so that the logs,
# which are addressed to it, stay on the BBS.
BBS_CALL=N0BBS
bbs_count=0

# fresh_bbs [FORWARD_FILE]: makes a new scratch BBS, whose directory it leaves
# in bbs_dir.
fresh_bbs() {
  bbs_count=$((bbs_count + 1))
  bbs_dir=$root/c${case_number}b$bbs_count
  linfbb_create "$bbs_dir" "$BBS_CALL" "${1:-}"
}

# compare_stored LABEL BBSDIR INTENDED [AFTER]: compares what the BBS stored
# (under numbers above AFTER) with the messages of the file INTENDED.
compare_stored() {
  "$checker" compare --label "$1" --bbs "$2" --call "$BBS_CALL" --intended "$3" --after "${4:-0}"
}

# check_import LABEL FILE [INTENDED]: imports FILE into a fresh BBS and compares
# what it stored with the messages of FILE, or of INTENDED when given.
check_import() {
  fresh_bbs || return 1
  linfbb_import "$bbs_dir" "$2" || return 1
  compare_stored "$1" "$bbs_dir" "${3:-$2}"
}

# orvatrix_run STATUS [ARGUMENTS]: one run in $work that must end with STATUS.
orvatrix_run() {
  local expected=$1 status=0
  shift
  (cd "$work" && ORVATRIX_CALLBOOK="$work/CALLBOOK.TXT" timeout 60 "$orvatrix" "$@") \
    >> "$work/../console.txt" 2>&1 || status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "$case_name: orvatrix $* ended with status $status instead of $expected"
    return 1
  fi
}

# expect_messages FILE COUNT: the import file FILE holds COUNT messages.
expect_messages() {
  local count
  count=$("$checker" count "$work/$1")
  if [ "$count" != "$2" ]; then
    echo "$case_name: $1 holds $count messages instead of $2"
    return 1
  fi
}

# fixture_bytes COUNT SEED: COUNT bytes of every value 0-255 from a small
# fixed generator, for binary fixtures that are the same on every run.
fixture_bytes() {
  LC_ALL=C awk -v count="$1" -v seed="$2" 'BEGIN {
    x = seed
    for (i = 0; i < count; i++) { x = (x * 1103515245 + 12345) % 2147483648; printf "%c", int(x / 65536) % 256 }
  }'
}

default_serve() { orvatrix_run 0; }

default_check() {
  local result=0 all="$work/../all-outputs.in" output sum=0
  : > "$all"
  for output in $OUTPUTS; do
    if [ ! -s "$work/$output" ]; then
      echo "$case_name: the run left no $output"
      result=1
      continue
    fi
    check_import "$case_name $output" "$work/$output" || result=1
    cat "$work/$output" >> "$all"
    sum=$((sum + $("$checker" count "$work/$output")))
  done
  set -- $OUTPUTS
  if [ $# -gt 1 ]; then
    # One import of all of them holds every message of each: none swallows the
    # messages of the file after it.
    check_import "$case_name all outputs in one import ($*)" "$all" || result=1
    expect_messages ../all-outputs.in $sum || result=1
  fi
  return $result
}

run_case() {
  case_name=$1 case_number=$2
  case_dir=$cases/$1
  work=$root/$1/server
  mkdir -p "$work"
  cp -R "$demo/." "$work/"
  [ ! -d "$case_dir/overlay" ] || cp -R "$case_dir/overlay/." "$work/"
  OUTPUTS=
  prepare() { :; }
  serve() { default_serve; }
  check() { default_check; }
  . "$case_dir/case.sh"
  if ! (cd "$work" && prepare); then
    echo "$case_name: making the fixture failed"
    return 1
  fi
  serve || return 1
  check
}

selected=${ORVATRIX_INTEROP_CASES:-$(cd "$cases" && ls)}
# The cases run side by side, each with BBSes of its own; their reports are shown
# in order.
number=0
for name in $selected; do
  number=$((number + 1))
  (
    LINFBB_PID=
    trap '[ -z "$LINFBB_PID" ] || linfbb_stop' EXIT
    trap 'exit 1' INT TERM
    result=failed
    if run_case "$name" $number; then result=passed; fi
    echo $result > "$root/case$number.result"
  ) > "$root/case$number.report" 2>&1 &
  case_pids="$case_pids $!"
done
wait
case_pids=""
failed=
number=0
for name in $selected; do
  number=$((number + 1))
  echo "== case $name"
  cat "$root/case$number.report"
  [ "$(cat "$root/case$number.result" 2>/dev/null)" = passed ] || failed="$failed $name"
done

echo
if [ -n "$failed" ]; then
  echo "FAILED cases:$failed"
  exit 1
fi
echo "every case passed: the BBS stored exactly the intended messages"
