# Binary files sent as 7plus: every part a message of its own, each of its lines
# 69 characters of 8-bit code bytes. The BBS must store every part byte for byte
# (the comparison of the bodies), so that a 7plus decoder rebuilds the files
# from the stored messages. A requester at #NEENG, greeted by name, gets parts
# of 1500 (19 of them for RANDOM.BIN), one at VE3BBS the setup's 2000; a lettered series brings a
# binary follow-on file, and a batch two binaries.
OUTPUTS="SERVER/ORVA.LOG REQFIL.OUT"

prepare() {
  fixture_bytes 19000 7 > FILES/RANDOM.BIN
  LC_ALL=C awk 'BEGIN { for (r = 0; r < 4; r++) for (b = 0; b < 256; b++) printf "%c", b }' > FILES/EVERY.BIN
  printf 'Program A: text\r\n' > HAM/SETUP.ZIA
  fixture_bytes 3000 11 > HAM/SETUP.ZIB
  printf '%s\r\n' \
    'SP REQFIL < N0CALL ' 'GET D1 RANDOM.BIN' 'R:941231/2359Z @:W1BBS.#NEENG.MA.USA.NA [Town] #:1234' '' '/EX' \
    'SP REQFIL < VE3ABC ' 'GET HAM SETUP.ZIA' 'R:941231/2359Z @:VE3BBS.#ON.CAN.NOAM' '' '/EX' \
    'SP REQFIL < VE3ABC ' 'BATCH' 'R:941231/2359Z @:VE3BBS.#ON.CAN.NOAM' '' \
    'D1 EVERY.BIN' 'D1 RANDOM.BIN' '/EX' > REQFIL.IN
}

check() {
  default_check || return 1
  # 19 parts of RANDOM.BIN, 2 of SETUP.ZIB after the text reply of SETUP.ZIA,
  # then EVERY.BIN in one and RANDOM.BIN again in 13 at 2000: 35 in all.
  local parts
  parts=$(grep -c '^ go_7+\. ' "$work/REQFIL.OUT")
  if [ "$parts" -ne 35 ]; then
    echo "$case_name: $parts 7plus parts in REQFIL.OUT instead of 35"
    return 1
  fi
  echo "$case_name: $parts 7plus parts stored byte for byte"
}
