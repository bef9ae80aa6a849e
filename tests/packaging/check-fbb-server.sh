#!/bin/sh
# Checks contrib/orvatrix-fbb-server the way LinFBB uses it: called with a
# temporary file holding one message in FBB's form (lines ended by LF, the
# header line ending right after the call), it must remove that file, have the
# message served, and hand the replies and the closed log over as FBB's
# incoming mail file; while FBB has not imported that file yet, the file stays
# as it was and the replies wait for the next hand-over.
#
#   check-fbb-server.sh BUILD_DIR SOURCE_DIR
set -eu

build=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/orvatrix-fbb.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cp -R "$source/examples/demo" "$work/server"
rm -f "$work/server/REQFIL.IN"
mkdir "$work/fbb"
sed "s|/usr/bin/orvatrix|$build/orvatrix|" "$source/contrib/orvatrix-fbb-server" >"$work/orvatrix-fbb-server"

serve() {
  ORVATRIX_DIR=$work/server FBB_MAIL_IN=$work/fbb/mail.in sh "$work/orvatrix-fbb-server" "$1" >"$work/run.log" 2>&1 ||
    { cat "$work/run.log"; fail "the server script failed for $2"; }
  [ ! -e "$1" ] || fail "the message file of $2 is left behind"
}

# As FBB writes it: no blank after the call.
printf 'SP REQFIL < N0CALL\nINFO\nHello\n\n/EX\n' >"$work/message1"
serve "$work/message1" "a header line that ends with the call"
grep -q "N0CALL INFO \*\* OK \*\*" "$work/fbb/mail.in" || fail "the first request's log entry is not handed over"
grep -q "^SP N0CALL < REQFIL" "$work/fbb/mail.in" || fail "the reply to the first request is not in the mail file"
[ ! -e "$work/server/REQFIL.OUT" ] || fail "REQFIL.OUT is left behind after the first hand-over"
cp "$work/fbb/mail.in" "$work/first"

# A header line with a BID and CR LF line ends; the mail file is not yet imported.
printf 'SP REQFIL < K1ABC $12_N0BBS\r\nW\r\n\r\n/EX\r\n' >"$work/message2"
serve "$work/message2" "a header line with a BID"
cmp -s "$work/fbb/mail.in" "$work/first" || fail "a mail file FBB has not imported was changed"
grep -q "^SP K1ABC < REQFIL" "$work/server/REQFIL.OUT" || fail "the reply to the second request does not wait"

# FBB imports and deletes the file; the next call (or the timer) hands over the rest.
mv "$work/fbb/mail.in" "$work/imported"
printf 'SP REQFIL < K2DEF\nINFO\n\n/EX\n' >"$work/message3"
serve "$work/message3" "a third message"
cat "$work/imported" "$work/fbb/mail.in" >"$work/all"
for call in N0CALL K1ABC K2DEF; do
  [ "$(grep -c "^SP $call < REQFIL" "$work/all")" -eq 1 ] || fail "FBB does not get the reply to $call exactly once"
done
grep -q "K1ABC W \*\* OK \*\*" "$work/all" || fail "the second request's log entry is not handed over"

# A run of the timer holds the server when FBB calls: the script waits for it.
if command -v flock >/dev/null 2>&1; then
  mv "$work/fbb/mail.in" "$work/imported"
  flock "$work/server/.REQFIL.lock" sleep 3 &
  sleep 1
  printf 'SP REQFIL < K3GHI\nINFO\n\n/EX\n' >"$work/message4"
  serve "$work/message4" "a message while another run holds the server"
  wait
  grep -q "^SP K3GHI < REQFIL" "$work/fbb/mail.in" || fail "the message sent while the server was held is not served"
fi
echo "PASS: fbb-server"
