# Mending replies: parts sent again alone and a 7plus correction. A requester at
# VE3BBS (parts of the setup's 2000) asks for RANDOM.BIN, then for its part 2
# again, then sends back the error report that a decoder writes for code line 8
# of part 2 and lines 3 and 22 of part 13; and asks for parts 2 and 4 of a text
# file cut into Split parts. The BBS must store the re-sent messages and the
# correction byte for byte (the comparison of the bodies), so that a decoder
# takes them.
OUTPUTS="SERVER/ORVA.LOG REQFIL.OUT"

prepare() {
  fixture_bytes 20000 25 > FILES/RANDOM.BIN
  # The date word of the parts' footers, 50B1528F, is the one the report copies.
  touch -d '2020-05-17 10:20:30' FILES/RANDOM.BIN
  awk 'BEGIN { for (i = 1; i <= 120; i++) printf "line %03d of a text in Split parts, some words to fill it\r\n", i }' \
    > FILES/SPLIT.TXT
  from='R:941231/2359Z @:VE3BBS.#ON.CAN.NOAM'
  printf '%s\r\n' \
    'SP REQFIL < VE3ABC ' 'GET D1 RANDOM.BIN' "$from" '' '/EX' \
    'SP REQFIL < VE3ABC ' 'GET D1 RANDOM.BIN PART 2' "$from" '' '/EX' \
    'SP REQFIL < VE3ABC ' 'GET D1 RANDOM.BIN' "$from" '' 'Parts of RANDOM.BIN came damaged:' '' \
    ' go_text. RANDOM.ERR' '7PLUS error report: RANDOM.BIN 019 20000' '02' '008 FFF' '0D' '003 016 FFF' \
    '[50B1528F]' '00' 'CRC 14C7' ' stop_text.' '73' '/EX' \
    'SP REQFIL < VE3ABC ' 'D1 SPLIT.TXT PART 4,2' "$from" '' '/EX' > REQFIL.IN
}

check() {
  default_check || return 1
  local out="$work/REQFIL.OUT" log="$work/SERVER/ORVA.LOG"
  # 13 parts, part 2 again, one correction file, Split # 2 and # 4.
  if [ "$(grep -c '^ go_7+\. ' "$out")" -ne 14 ] || [ "$(grep -c '^ go_text\. RANDOM\.COR' "$out")" -ne 1 ]; then
    echo "$case_name: REQFIL.OUT lacks the parts or the correction"
    return 1
  fi
  for outcome in 'OK part 2 of 13' 'OK correction of 3 lines' 'OK parts 2,4 of '; do
    if ! grep -q "\*\* $outcome" "$log"; then
      echo "$case_name: ORVA.LOG lacks the outcome $outcome"
      return 1
    fi
  done
  echo "$case_name: a re-sent 7plus part, a correction and re-sent Split parts stored byte for byte"
}
