# Directory replies: the database list, a listing of sixty files over several
# Orvapart parts, a pattern, the upload directory, an invalid directory, a
# directory too long to list whose INDEX is sent instead, searches with many,
# one and no hits, and INDEX lines and trailer lines that begin with /EX or /AB.
OUTPUTS="SERVER/ORVA.LOG REQFIL.OUT"

prepare() {
  mkdir -p BIG HUGE
  awk 'BEGIN { for (i = 1; i <= 60; i++) {
                 name = sprintf("BIG/FILE%02d.%s", i, i % 3 ? "TXT" : "DOC");
                 for (j = 0; j < i * 7; j++) printf "x" > name; close(name) } }'
  awk 'BEGIN { for (i = 1; i <= 210; i++) { name = sprintf("HUGE/H%03d.TXT", i); printf "h\r\n" > name; close(name) } }'
  awk 'BEGIN { for (i = 1; i <= 210; i++) {
                 if (i % 50 == 7) printf "/EX line %d of the index\r\n", i;
                 else if (i % 50 == 9) printf "/abstract of line %d\r\n", i;
                 else printf "H%03d.TXT      A line of the index of HUGE, number %d\r\n", i, i } }' > HUGE/INDEX
  awk 'BEGIN { for (i = 1; i <= 40; i++) printf "FILE%02d.TXT   LINE %d of the BIG index, a file of %d bytes\r\n", i, i, i * 7;
               printf "/EX is not an end line here\r\n" }' > BIG/INDEX
}
