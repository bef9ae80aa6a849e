# Database replies from SERVER/REQFIL.DAT: the subject lists, the database list,
# entries found by number (one cut into Orvapart parts), the too-large and the
# not-found notice, and entry lines and trailer lines that begin with /EX or /AB.
OUTPUTS="SERVER/ORVA.LOG REQFIL.OUT"

prepare() {
  {
    printf 'Lines before the first entry are never sent\r\n'
    printf 'Subject: 1 Antennas for beginners\r\n'
    printf 'A dipole is the easiest antenna to build.\r\n/EX marks the end of a BBS message.\r\n/abort drops one.\r\n\r\n'
    printf 'Subject: 314 Pi and the radio amateur\r\nAn entry that the number 14 also finds.\r\n'
    printf 'Subject: 14 Radios\r\nHand-held radios for 2 m and 70 cm.\r\n'
    printf 'Subject: 20 A long entry\r\n'
    awk 'BEGIN { for (i = 1; i <= 120; i++) printf "entry line %03d of the long entry, cut into parts of 1000\r\n", i }'
    printf 'Subject: 30 An entry over the size limit\r\n'
    awk 'BEGIN { for (i = 1; i <= 400; i++) printf "line %03d of an entry that is larger than the size limit of 20000\r\n", i }'
    printf 'Subject: 40 The last entry\r\n/Ex and /aB as the last lines\r\n/EX\r\n'
  } > SERVER/REQFIL.DAT
  printf 'Subject: 1 Another database\r\n' > SERVER/OTHER.DAT
}
