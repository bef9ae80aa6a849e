#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks contrib/orvatrix-fbb-server the way LinFBB uses it: called with a
# temporary file holding one message in FBB's form (lines ended by LF, the
# header line ending right after the call), it must remove that file, put the
# message into the request file and return, leaving the run and the hand-over
# of the replies and the closed log as FBB's incoming mail file to a job of its
# own; while FBB has not imported that file yet, the file stays as it was and
# the replies wait for the next hand-over. It never holds FBB up while another
# run holds the server; a message it cannot append is kept and appended by the
# next call; as root it writes as the owner of the working directory.
#
#   check-fbb-server.sh BUILD_DIR SOURCE_DIR
set -eu

build=$(cd "$1" && pwd)
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/orvatrix-fbb.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

fail() {
  echo "FAIL: $*" >&2
  [ ! -f "$work/server/orvatrix-fbb.log" ] || { echo "orvatrix-fbb.log:" >&2; cat "$work/server/orvatrix-fbb.log" >&2; }
  exit 1
}

cp -R "$source/examples/demo" "$work/server"
rm -f "$work/server/REQFIL.IN"
mkdir "$work/fbb" "$work/bin"
# The program as the script finds it on PATH, counting the hand-overs it ends,
# so that the check knows when the script's job is done.
cat >"$work/bin/orvatrix" <<EOF
#!/bin/sh
"$build/orvatrix" "\$@"
status=\$?
[ "\$1" != --hand-over ] || echo "\$status" >>"$work/handed"
exit \$status
EOF
chmod +x "$work/bin/orvatrix"
: >"$work/handed"

# serve FILE WHAT [VARIABLE=VALUE...]: FBB's call of the script, as FBB reads
# its output (a pipe that ends when every writer has closed it).
serve() {
  message=$1 what=$2
  shift 2
  status=0
  env PATH="$work/bin:$PATH" ORVATRIX_DIR="$work/server" FBB_MAIL_IN="$work/fbb/mail.in" ORVATRIX_KEEP="$work/keep" \
    "$@" sh "$source/contrib/orvatrix-fbb-server" "$message" 2>&1 | cat >"$work/script.out" || status=$?
  [ "$status" -eq 0 ] || { cat "$work/script.out"; fail "the server script failed for $what"; }
  [ ! -e "$message" ] || fail "the message file of $what is left behind"
}

# Waits until the script's jobs have ended N hand-overs in all (a minute at most).
hand_overs() {
  tries=0
  while [ "$(wc -l <"$work/handed")" -lt "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 600 ] || fail "the script's job did not hand over within a minute ($1 hand-overs expected)"
    sleep 0.1
  done
}

# As FBB writes it: no blank after the call.
printf 'SP REQFIL < N0CALL\nINFO\nHello\n\n/EX\n' >"$work/message1"
serve "$work/message1" "a header line that ends with the call"
hand_overs 1
grep -q "N0CALL INFO \*\* OK \*\*" "$work/fbb/mail.in" || fail "the first request's log entry is not handed over"
grep -q "^SP N0CALL < REQFIL" "$work/fbb/mail.in" || fail "the reply to the first request is not in the mail file"
[ ! -e "$work/server/REQFIL.OUT" ] || fail "REQFIL.OUT is left behind after the first hand-over"
cp "$work/fbb/mail.in" "$work/first"

# A header line with a BID and CR LF line ends; the mail file is not yet imported.
printf 'SP REQFIL < K1ABC $12_N0BBS\r\nW\r\n\r\n/EX\r\n' >"$work/message2"
serve "$work/message2" "a header line with a BID"
hand_overs 2
cmp -s "$work/fbb/mail.in" "$work/first" || fail "a mail file FBB has not imported was changed"
grep -q "^SP K1ABC < REQFIL" "$work/server/REQFIL.OUT" || fail "the reply to the second request does not wait"

# FBB imports and deletes the file; the next call (or the timer) hands over the rest.
mv "$work/fbb/mail.in" "$work/imported"
printf 'SP REQFIL < K2DEF\nINFO\n\n/EX\n' >"$work/message3"
serve "$work/message3" "a third message"
hand_overs 3
cat "$work/imported" "$work/fbb/mail.in" >"$work/all"
for call in N0CALL K1ABC K2DEF; do
  [ "$(grep -c "^SP $call < REQFIL" "$work/all")" -eq 1 ] || fail "FBB does not get the reply to $call exactly once"
done
grep -q "K1ABC W \*\* OK \*\*" "$work/all" || fail "the second request's log entry is not handed over"
mv "$work/fbb/mail.in" "$work/imported"

# A wrong working directory: the message is kept, the script says where, and
# the next call with the right directory appends it before its own.
printf 'SP REQFIL < K4JKL\nINFO\n\n/EX\n' >"$work/message4"
serve "$work/message4" "a message for a working directory that does not exist" ORVATRIX_DIR="$work/nowhere"
set -- "$work"/keep/message.*
[ $# -eq 1 ] && [ -f "$1" ] || fail "the message for a missing working directory is not kept in ORVATRIX_KEEP"
grep -q "kept as $1" "$work/script.out" || { cat "$work/script.out"; fail "the script does not say where it kept the message"; }
[ ! -e "$work/nowhere" ] || fail "the script made the missing working directory"
printf 'SP REQFIL < K5MNO\nINFO\n\n/EX\n' >"$work/message5"
serve "$work/message5" "the call after a kept message" ORVATRIX_PROGRAM="$work/bin/orvatrix" PATH=/usr/bin:/bin
hand_overs 4
[ -z "$(ls "$work/keep")" ] || fail "the kept message stays kept once the working directory is right"
[ "$(grep -c '^SP K[45][A-Z]* < REQFIL' "$work/fbb/mail.in")" -eq 2 ] || fail "the kept and the new message are not both served"
[ "$(grep -n '^SP K[45][A-Z]* < REQFIL' "$work/fbb/mail.in" | head -1 | cut -d' ' -f2)" = K4JKL ] ||
  fail "the kept message is not served before the later one"
mv "$work/fbb/mail.in" "$work/imported"

# A request file the script cannot write (its directory refuses new files):
# the message is kept too. Root writes anyway, so root lets the owner try.
if [ "$(id -u)" -ne 0 ] || id -u nobody >/dev/null 2>&1; then
  [ "$(id -u)" -ne 0 ] || chown nobody "$work/server"
  chmod a-w "$work/server"
  printf 'SP REQFIL < K6PQR\nINFO\n\n/EX\n' >"$work/message6"
  serve "$work/message6" "a request file that cannot be written"
  chmod u+w "$work/server"
  [ "$(id -u)" -ne 0 ] || chown "$(id -u)" "$work/server"
  set -- "$work"/keep/message.*
  [ $# -eq 1 ] && grep -q K6PQR "$1" || fail "a message that cannot be appended is not kept"
  rm -f "$1"
fi

# A run of the timer holds the server when FBB calls: the script returns while
# it still holds it, and the timer's next run serves the message.
if command -v flock >/dev/null 2>&1; then
  flock "$work/server/.REQFIL.lock" sh -c "while [ ! -e '$work/release' ]; do sleep 0.1; done" &
  holder=$!
  sleep 0.5
  printf 'SP REQFIL < K3GHI\nINFO\n\n/EX\n' >"$work/message7"
  serve "$work/message7" "a message while another run holds the server"
  kill -0 "$holder" 2>/dev/null || fail "the script held FBB up until the other run let the server go"
  grep -q '^SP REQFIL < K3GHI $' "$work/server/REQFIL.IN" || fail "the message is not in REQFIL.IN while the server is held"
  : >"$work/release"
  wait "$holder"
  hand_overs 5
  (cd "$work/server" && "$build/orvatrix" >/dev/null && "$build/orvatrix" --hand-over "$work/fbb/mail.in") ||
    fail "the timer's run after the held server failed"
  grep -q "^SP K3GHI < REQFIL" "$work/fbb/mail.in" || fail "the message sent while the server was held is not served"
  mv "$work/fbb/mail.in" "$work/imported"
fi

# Started by FBB as root, the script writes as the owner of the working
# directory: the request file, the job's log and the job itself.
if [ "$(id -u)" -eq 0 ] && id -u nobody >/dev/null 2>&1 && command -v runuser >/dev/null 2>&1; then
  printf '#!/bin/sh\necho "$(id -un) $1" >>"%s"\n[ "$1" != --hand-over ] || echo 0 >>"%s"\n' "$work/calls" "$work/handed" \
    >"$work/bin/record"
  chmod 755 "$work" "$work/bin" "$work/bin/record"
  : >"$work/calls"
  chmod 666 "$work/calls" "$work/handed"
  rm -f "$work/server/REQFIL.IN" "$work/server/orvatrix-fbb.log"
  chown nobody "$work/server"
  printf 'SP REQFIL < K7STU\nINFO\n\n/EX\n' >"$work/message8"
  serve "$work/message8" "a call of FBB as root" ORVATRIX_PROGRAM="$work/bin/record"
  hand_overs 6
  [ "$(stat -c %U "$work/server/REQFIL.IN")" = nobody ] || fail "root's call appends to REQFIL.IN as root"
  [ "$(stat -c %U "$work/server/orvatrix-fbb.log")" = nobody ] || fail "root's call writes orvatrix-fbb.log as root"
  [ "$(cat "$work/calls")" = "nobody 
nobody --hand-over" ] || fail "root's call does not run and hand over as the owner: $(cat "$work/calls")"
fi
echo "PASS: fbb-server"
