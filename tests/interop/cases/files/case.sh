# File replies: a file whose lines would end or drop a message at the BBS, a long
# file cut into Split parts, a lettered series, the information text, the
# rejections, a batch, replies held in 2000.OUT, advice text and information
# lines that begin with /EX or /AB, and a routing line with nothing after "@".
OUTPUTS="SERVER/ORVA.LOG REQFIL.OUT 2000.OUT"

prepare() {
  # Lines that a BBS import takes for its own: end lines, abort lines, a send
  # line, a routing line; and lines it must keep as they are: 8-bit bytes, a tab,
  # trailing blanks, empty lines, lines longer than the BBS's 79-byte pieces.
  printf '%s\r\n' \
    'Awkward lines for the BBS import' '/EX' '/ex' '/EXIT' '/EX and more' '/Ex' \
    '/AB' '/abort' '/Ab this' ' /EX (already a blank)' \
    "$(printf '\ttab first')" "$(printf '8-bit bytes: \351 \374 \337 \261')" 'trailing blanks   ' '' '' \
    'SP N0ABC < K1XYZ' 'R:941231/2359Z @:W1BBS.#NEENG.MA.USA.NA' '#' '***' \
    "$(printf 'long %.0s' $(seq 1 40))" "$(printf '%079d' 0)" "$(printf '%0158d' 0)" \
    "$(printf '%079d' 0)/EX at the start of the second piece" 'SP N0FAKE < W1AW' \
    "$(printf '%0158d' 0)/abort at the start of the third piece" \
    'the last line before the end line' '/EX' > FILES/AWKWARD.TXT
  # 150 lines from 0 to 120 characters: eight to ten Split parts of 1000.
  awk 'BEGIN { for (i = 1; i <= 150; i++) { s = sprintf("line %03d:", i);
               while (length(s) < (i * 37) % 121) s = s " word";
               printf "%s\r\n", substr(s, 1, (i * 37) % 121) } }' > FILES/LONGFILE.TXT
}
