# SPDX-License-Identifier: GPL-3.0-or-later
# Shell functions that run a scratch LinFBB (Debian package fbb) offline, for the
# BBS integration test. Source this file; it defines functions only.
#
# A scratch BBS is a directory that holds everything the BBS reads and writes:
# fbb.conf (named by FBBCONF), its system files in conf/, its data files in data/
# and the message texts in mail/mail0 ... mail/mail9. The BBS imports the file
# mail/mail.in right after it starts and deletes it.
#
# The BBS imports nothing while it has no channels, and a telnet port is the one
# way to give it channels without radio hardware. Nothing connects to the port,
# but the BBS binds it to every interface and to a fixed port number, so every
# xfbbd runs isolated (linfbb_choose_isolation): in a private network namespace of
# its own, whose only interface is a loopback, or, where no namespace can be
# made, with a preloaded library that binds its sockets to the loopback address
# on a port the kernel picks. Either way nothing outside this host can reach the
# port, and scratch BBSes never compete for it.
#
# The BBS's own servers stay switched off: fbb.conf declares no server, and the
# directories where it looks for server, filter, pg and tool programs are empty
# scratch directories.
#
# The functions use `local`, which dash, bash and busybox sh all know.

# Seconds granted to one start of the BBS to import its mail.in.
LINFBB_IMPORT_SECONDS=${LINFBB_IMPORT_SECONDS:-90}
# Seconds after which a started BBS is ended whatever happens; enough for an
# import and an export.
LINFBB_LIFETIME_SECONDS=300
# The telnet port (40001; the BBS takes it in hex), in the private namespace; the
# loopback library replaces it by a free one.
LINFBB_TELNET_PORT_HEX=9C41

linfbb_program() {
  command -v xfbbd 2>/dev/null || { [ -x /usr/sbin/xfbbd ] && echo /usr/sbin/xfbbd; } || true
}

# linfbb_choose_isolation LOOPBACK_LIBRARY: sets LINFBB_ISOLATION to the way the
# BBS runs isolated: "unshare -n" or "unshare -r -n" (a private network
# namespace), or "preload" (LOOPBACK_LIBRARY loaded into it); fails when neither
# is possible. ORVATRIX_INTEROP_ISOLATION=preload chooses the library.
linfbb_choose_isolation() {
  LINFBB_LOOPBACK_LIBRARY=$1
  LINFBB_ISOLATION=
  if [ "${ORVATRIX_INTEROP_ISOLATION:-}" != preload ]; then
    if unshare -n true >/dev/null 2>&1; then
      LINFBB_ISOLATION="unshare -n"
    elif unshare -r -n true >/dev/null 2>&1; then
      LINFBB_ISOLATION="unshare -r -n"
    fi
  fi
  if [ -z "$LINFBB_ISOLATION" ] && [ -f "$LINFBB_LOOPBACK_LIBRARY" ]; then
    LINFBB_ISOLATION=preload
  fi
  [ -n "$LINFBB_ISOLATION" ]
}

# linfbb_exec SECONDS ARGUMENTS: replaces the shell by xfbbd with ARGUMENTS,
# isolated, and ended after SECONDS at the latest.
linfbb_exec() {
  local seconds=$1
  shift
  if [ "$LINFBB_ISOLATION" = preload ]; then
    LD_PRELOAD=$LINFBB_LOOPBACK_LIBRARY exec timeout "$seconds" "$LINFBB_XFBBD" "$@"
  else
    exec timeout "$seconds" $LINFBB_ISOLATION "$LINFBB_XFBBD" "$@"
  fi
}

# linfbb_create DIR BBSCALL [FORWARD_FILE]
# Makes a fresh scratch BBS with the call BBSCALL in DIR (which must not exist;
# at most 40 characters).
# With FORWARD_FILE, the BBS exports every message addressed to REQFIL to that
# file in its message export format: swapp.sys gives such a message the route
# @ORVA, and the forward block of the file-forward partner ORVA (port "@", its
# connect line naming the file) appends the messages routed to ORVA to the file
# once a minute. The BBS writes the file under its name in lower case.
# (A forward line "F REQFIL" alone routes nothing that comes through the import.)
linfbb_create() {
  local dir=$1 call=$2 forward=${3:-} n
  if ! mkdir "$dir"; then
    echo "cannot make the scratch BBS directory $dir" >&2
    return 1
  fi
  dir=$(cd "$dir" && pwd)
  # Longer paths overflow the BBS's buffers.
  if [ ${#dir} -gt 40 ]; then
    echo "the scratch BBS directory $dir is longer than the 40 characters LinFBB takes" >&2
    return 1
  fi
  mkdir -p "$dir/conf" "$dir/data/wp" "$dir/data/log" "$dir/data/sat" "$dir/data/fbbdos" \
    "$dir/fbbdos/yapp" "$dir/docs" "$dir/none"
  for n in 0 1 2 3 4 5 6 7 8 9; do mkdir -p "$dir/mail/mail$n" "$dir/binmail/mail$n"; done
  # The stock system files: languages, themes, cron, passwords, protection.
  cp -R /etc/ax25/fbb/. "$dir/conf/"
  rm -f "$dir/conf/port.sys.sample"
  # No reject, hold or route-swap rules: every message is stored as it comes.
  printf '# no rules\n' > "$dir/conf/reject.sys"
  if [ -n "$forward" ]; then
    printf '# Messages to REQFIL go to the file-forward partner ORVA.\n> REQFIL @ORVA\n' > "$dir/conf/swapp.sys"
  else
    printf '# no rules\n' > "$dir/conf/swapp.sys"
  fi
  cat > "$dir/conf/port.sys" <<PORTS
# File forward and one telnet port (in a private network namespace)
#Ports TNCs
  1      1
#Com Interface Address Baud
 1   9         $LINFBB_TELNET_PORT_HEX    0
#TNC NbCh Com MultCh Pacln Maxfr NbFwd MxBloc M/P-Fwd Mode Freq
  0   0    0   0      0     0     0     0      00/01   ----  File-fwd.
  1   4    1   0      250   2     1     10     00/01   TUW   Telnet
PORTS
  # The forward partner list: line 1 names the file-forward partner.
  {
    echo "# forward partners"
    echo "01 ORVA"
    n=2
    while [ $n -le 80 ]; do printf '%02d \n' $n; n=$((n + 1)); done
  } > "$dir/conf/bbs.sys"
  if [ -n "$forward" ]; then
    cat > "$dir/conf/forward.sys" <<FORWARD
# Messages routed to ORVA are appended to the request file of the server.
A ORVA
  P @
  C $forward
  B ORVA
--------
FORWARD
  else
    printf '# nothing is forwarded\n' > "$dir/conf/forward.sys"
  fi
  cat > "$dir/fbb.conf" <<CONF
version = FBB7.0.11
callsign = $call.#TEST.USA.NA
ssid = 0
qraloc = FN42AA
city = Scratch
name = Sysop
sysop = $call
data = $dir/data
config = $dir/conf
messages = $dir/mail
compressed = $dir/binmail
fbbdos = *,*,$dir/fbbdos,*,*,*,*,*
yapp = $dir/fbbdos/yapp
docs = $dir/docs
pg = $dir/none
fdir = $dir/none
sdir = $dir/none
tdir = $dir/none
import = $dir/mail/mail.in
logs = OK
test = NO
warning = 0
CONF
  # The first start creates the data files and asks Y/N for each of them; it
  # reads every answer with one read of the pipe, so the pipe never runs dry.
  (cd "$dir" && export FBBCONF="$dir/fbb.conf" && yes Y | (linfbb_exec 60 -i -n) > "$dir/init.log" 2>&1) || true
  if [ ! -s "$dir/data/dirmes.sys" ]; then
    echo "LinFBB did not create its data files in $dir (see $dir/init.log)" >&2
    return 1
  fi
}

# linfbb_start DIR: starts the BBS of DIR in the background; sets LINFBB_PID.
linfbb_start() {
  local dir=$1
  (cd "$dir" && export FBBCONF="$dir/fbb.conf" && linfbb_exec "$LINFBB_LIFETIME_SECONDS" -n >> "$dir/run.log" 2>&1) &
  LINFBB_PID=$!
}

# linfbb_stop: stops the BBS started last, waiting at most 15 seconds before it
# kills it.
linfbb_stop() {
  kill -TERM "$LINFBB_PID" 2>/dev/null || true
  linfbb_wait_process "$LINFBB_PID" 15 || true
  LINFBB_PID=
}

# linfbb_wait_process PID SECONDS: waits until the background process PID has
# ended; kills it and fails when it has not ended after SECONDS.
linfbb_wait_process() {
  local pid=$1 limit=$(($2 * 10)) waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ $waited -ge $limit ]; then
      kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$pid" 2>/dev/null || true
}

# linfbb_wait_gone FILE SECONDS: waits until FILE no longer exists; fails when it
# still exists after SECONDS.
linfbb_wait_gone() {
  local file=$1 limit=$(($2 * 10)) waited=0
  while [ -e "$file" ]; do
    [ $waited -lt $limit ] || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

# linfbb_import DIR FILE: the BBS of DIR imports FILE as its mail.in; fails when
# the BBS does not take the file within LINFBB_IMPORT_SECONDS.
linfbb_import() {
  local dir=$1 file=$2 status=0
  cp "$file" "$dir/mail/mail.in"
  linfbb_start "$dir"
  linfbb_wait_gone "$dir/mail/mail.in" "$LINFBB_IMPORT_SECONDS" || status=1
  # The file is gone once its messages are stored; a moment more lets the BBS
  # finish writing its directory before it is stopped.
  sleep 1
  linfbb_stop
  if [ $status -ne 0 ]; then
    echo "LinFBB in $dir did not import $file within $LINFBB_IMPORT_SECONDS seconds" >&2
  fi
  return $status
}

# linfbb_wait_file FILE SECONDS: waits until FILE exists and has not grown for a
# second; fails when that has not happened after SECONDS.
linfbb_wait_file() {
  local file=$1 limit=$(($2 * 10)) waited=0 size=-1 now
  while :; do
    if [ -e "$file" ]; then
      now=$(wc -c < "$file")
      [ "$now" != "$size" ] || return 0
      size=$now
    fi
    [ $waited -lt $limit ] || return 1
    sleep 1
    waited=$((waited + 10))
  done
}

# linfbb_export DIR FILE EXPORT: the BBS of DIR imports FILE and then exports to
# its forward file EXPORT; fails when either has not happened in time (the forward
# runs once a minute).
linfbb_export() {
  local dir=$1 file=$2 export=$3 status=0
  cp "$file" "$dir/mail/mail.in"
  linfbb_start "$dir"
  if ! linfbb_wait_gone "$dir/mail/mail.in" "$LINFBB_IMPORT_SECONDS"; then
    echo "LinFBB in $dir did not import $file within $LINFBB_IMPORT_SECONDS seconds" >&2
    status=1
  elif ! linfbb_wait_file "$export" 150; then
    echo "LinFBB in $dir did not export to $export within 150 seconds" >&2
    status=1
  fi
  linfbb_stop
  return $status
}
