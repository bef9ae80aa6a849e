# The logs as the BBS imports them: an input log that the BBS has written to, a
# request log closed by one run and reopened by the next, and a request log left
# open by a run that the error handling ended, continued and closed by the next.
OUTPUTS="SERVER/INPUT.TXT SERVER/ORVA.LOG REQFIL.OUT"

serve() {
  for run in 1 2 3 4; do
    cp "$case_dir/run$run.in" "$work/REQFIL.IN"
    # Run 3 ends through the error handling: its request file ends after a header.
    if [ $run -eq 3 ]; then orvatrix_run 1 || return 1; else orvatrix_run 0 || return 1; fi
  done
  # One message per regular end of a run that found the log closed: runs 1, 2
  # and 3 with 4; the input log stays one message.
  expect_messages SERVER/ORVA.LOG 3 && expect_messages SERVER/INPUT.TXT 1
}
