# The sample BBS of examples/demo as it is: one request of each kind.
OUTPUTS="SERVER/ORVA.LOG REQFIL.OUT"
