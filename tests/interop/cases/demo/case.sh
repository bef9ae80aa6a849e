# The sample BBS of examples/demo as run-demo runs it: the file server REQFIL, one
# request of each kind, then the database server ITEMS (its subject database
# SERVER/ITEMS.DAT exists), which reopens the request log that the first run
# closed.
OUTPUTS="SERVER/ORVA.LOG REQFIL.OUT ITEMS.OUT"

serve() {
  orvatrix_run 0 && orvatrix_run 0 /XITEMS && expect_messages SERVER/ORVA.LOG 2
}
