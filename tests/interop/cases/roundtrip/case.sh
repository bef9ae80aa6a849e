# The round trip: messages to REQFIL entered through the BBS's own import, exported
# by the BBS to the server's request file through its file-forward partner,
# answered by one run, and the request log and the replies imported into the same
# BBS, which stores the replies for the requesters.
OUTPUTS="SERVER/ORVA.LOG REQFIL.OUT"

serve() {
  fresh_bbs "$work/reqfil.in" || return 1
  linfbb_export "$bbs_dir" "$case_dir/requests.in" "$work/reqfil.in" || return 1
  expect_messages reqfil.in 4 || return 1
  orvatrix_run 0
}

check() {
  local before all="$work/../replies.in"
  before=$("$checker" last "$bbs_dir") || return 1
  cat "$work/SERVER/ORVA.LOG" "$work/REQFIL.OUT" > "$all"
  linfbb_import "$bbs_dir" "$all" || return 1
  compare_stored "roundtrip request log and replies, stored by the BBS that exported the requests" \
    "$bbs_dir" "$all" "$before"
}
