#!/bin/sh
# Checks contrib/orvatrix-fbb-server the way LinFBB uses it: called with a
# temporary file holding one message in FBB's form (lines ended by LF, the
# header line ending right after the call), it must remove that file, have the
# message served, and leave the replies in FBB's incoming mail file, after
# whatever that file already held.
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
  [ ! -e "$work/server/REQFIL.OUT" ] || fail "REQFIL.OUT is left behind after $2"
}

# As FBB writes it: no blank after the call.
printf 'SP REQFIL < N0CALL\nINFO\nHello\n\n/EX\n' >"$work/message1"
serve "$work/message1" "a header line that ends with the call"
grep -q "N0CALL INFO \*\* OK \*\*" "$work/server/SERVER/ORVA.LOG" || fail "the first request is not logged as served"
grep -q "^SP N0CALL < REQFIL" "$work/fbb/mail.in" || fail "the reply to the first request is not in the mail file"

# A header line with a BID and CR LF line ends; the mail file is not yet imported.
printf 'SP REQFIL < K1ABC $12_N0BBS\r\nW\r\n\r\n/EX\r\n' >"$work/message2"
serve "$work/message2" "a header line with a BID"
grep -q "K1ABC W \*\* OK \*\*" "$work/server/SERVER/ORVA.LOG" || fail "the second request is not logged as served"
grep -q "^SP N0CALL < REQFIL" "$work/fbb/mail.in" || fail "the mail file lost the first reply"
grep -q "^SP K1ABC < REQFIL" "$work/fbb/mail.in" || fail "the reply to the second request is not in the mail file"
[ "$(grep -c '^/EX' "$work/fbb/mail.in")" -eq 2 ] || fail "the mail file does not hold exactly the two replies"
echo "PASS: fbb-server"
