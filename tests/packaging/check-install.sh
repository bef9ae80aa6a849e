#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what an installation of the build puts where, and the Debian package.
#
#   check-install.sh install BUILD_DIR SOURCE_DIR   cmake --install into a DESTDIR
#   check-install.sh units   BUILD_DIR SOURCE_DIR   systemd-analyze verify and security
#   check-install.sh deb     BUILD_DIR SOURCE_DIR   cpack -G DEB, dpkg-deb -c / -I, lintian
#   check-install.sh scripts BUILD_DIR SOURCE_DIR   the maintainer scripts on a scratch root
#   check-install.sh syscalls BUILD_DIR SOURCE_DIR  the demo's system calls against the
#                                                   service's SystemCallFilter=
#   check-install.sh cross   BUILD_DIR SOURCE_DIR ARCH
#                                                   the package cross-built for ARCH (arm64,
#                                                   armhf), and its demo run under qemu
#                                                   compared with this build's
#
# Exit status 0 passed, 1 failed, 77 skipped (a tool this machine lacks).
set -eu

mode=$1
build=$2
source=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/orvatrix-packaging.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIP: $*"
  exit 77
}

doc=usr/share/doc/orvatrix

# The files (not directories) of an installation below /usr, sorted: the
# program, its manual page, the units, the package documents and the sample
# setup exactly as it is in examples/demo; for the static armhf program also
# lintian's note that it is static on purpose.
expected_files() {
  {
    [ "${1:-}" != armhf ] || echo usr/share/lintian/overrides/orvatrix
    printf '%s\n' usr/bin/orvatrix \
      usr/lib/systemd/system/orvatrix@.path \
      usr/lib/systemd/system/orvatrix@.service \
      usr/lib/systemd/system/orvatrix@.timer \
      usr/share/man/man1/orvatrix.1.gz \
      "$doc/README.md" \
      "$doc/changelog.gz" \
      "$doc/copyright" \
      "$doc/contrib/orvatrix-fbb-server" \
      "$doc/contrib/orvatrix.crontab" \
      "$doc/contrib/orvatrix.logrotate"
    (cd "$source/examples/demo" && find . -type f) | sed "s|^\./|$doc/examples/|"
  } | LC_ALL=C sort
}

check_install() {
  root=$work/root
  DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
  (cd "$root" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort >"$work/installed"
  echo "== Installed below DESTDIR:"
  cat "$work/installed"
  expected_files >"$work/expected"
  diff -u "$work/expected" "$work/installed" || fail "the installed files are not the expected ones"

  diff -r "$source/examples/demo" "$root/$doc/examples" || fail "the sample setup is not installed as it is"
  gzip -dc "$root/usr/share/man/man1/orvatrix.1.gz" | cmp -s - "$source/man/orvatrix.1" ||
    fail "the installed manual page is not man/orvatrix.1"
  version=$("$root/usr/bin/orvatrix" --version) || fail "the installed program does not run"
  case $version in
    "orvatrix "*) ;;
    *) fail "unexpected version text: $version" ;;
  esac
  for unit in orvatrix@.service orvatrix@.path orvatrix@.timer; do
    installed_unit=$root/usr/lib/systemd/system/$unit
    grep -v '^ExecStart=' "$source/contrib/$unit" >"$work/unit.source" || true
    grep -v '^ExecStart=' "$installed_unit" >"$work/unit.installed" || true
    cmp -s "$work/unit.source" "$work/unit.installed" || fail "$unit is not installed as it is in contrib/"
  done
  grep -qx 'ExecStart=/usr/bin/orvatrix $ORVATRIX_SERVER' "$root/usr/lib/systemd/system/orvatrix@.service" ||
    fail "orvatrix@.service does not start the installed program"

  # The crontab line: five time fields and a command that runs the program.
  grep -v -e '^#' -e '^$' "$source/contrib/orvatrix.crontab" >"$work/cron"
  [ "$(wc -l <"$work/cron")" -eq 1 ] || fail "contrib/orvatrix.crontab holds more than one line"
  grep -Eq '^[0-9*/,-]+ [0-9*/,-]+ [0-9*/,-]+ [0-9*/,-]+ [0-9*/,-]+ cd [^ ]+ && mkdir -p outbox && \{ /usr/bin/orvatrix; /usr/bin/orvatrix --hand-over outbox/[^ ]+; \}$' "$work/cron" ||
    fail "the crontab line is not of the form 'm h dom mon dow cd DIR && mkdir -p outbox && { /usr/bin/orvatrix; /usr/bin/orvatrix --hand-over outbox/FILE; }'"
  # cron hands the line to sh: it must be one that sh reads.
  sed 's/^[^ ]* [^ ]* [^ ]* [^ ]* [^ ]* //' "$work/cron" | sh -n || fail "sh cannot read the crontab's command"
}

check_units() {
  command -v systemd-analyze >/dev/null 2>&1 || skip "systemd-analyze is missing: the units are not verified"
  # Installed below a prefix of its own, the units name a program that exists.
  cmake --install "$build" --prefix "$work/usr" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
  mkdir "$work/server"
  instance=$(systemd-escape --path "$work/server")
  units=$work/usr/lib/systemd/system
  echo "== systemd-analyze verify orvatrix@$instance.{service,path,timer}"
  if ! systemd-analyze verify --man=no "$units/orvatrix@$instance.service" "$units/orvatrix@$instance.path" \
    "$units/orvatrix@$instance.timer" >"$work/verify" 2>&1; then
    cat "$work/verify"
    fail "systemd-analyze verify refuses the units"
  fi
  if [ -s "$work/verify" ]; then
    cat "$work/verify"
    fail "systemd-analyze verify warns about the units"
  fi
  echo "no findings"

  # What the units promise a sysop, as the files that systemd reads say it.
  service=$units/orvatrix@.service
  path=$units/orvatrix@.path
  for name in REQFIL.IN reqfil.in .REQFIL.IN.work; do
    grep -qx "PathExists=%f/$name" "$path" || fail "orvatrix@.path does not watch $name"
  done
  grep -qx 'User=orvatrix' "$service" || fail "orvatrix@.service does not run as the user orvatrix"
  grep -qx 'UMask=0002' "$service" || fail "orvatrix@.service does not leave its files writable by the group"
  grep -q '^ExecStopPost=.*/orvatrix --hand-over ' "$service" || fail "orvatrix@.service does not hand over after every run"
  # A run that kept its requests (2, 3, 4) is retried later, while the path unit
  # waits for it; one that ended its request file (0, 1) or could never run (64)
  # is not.
  grep -qx 'Restart=on-failure' "$service" || fail "orvatrix@.service does not retry a run that kept its requests"
  grep -qx 'RestartPreventExitStatus=1 64' "$service" || fail "orvatrix@.service retries other runs than those that kept their requests"
  grep -Eqx 'RestartSec=[1-9][0-9]*min' "$service" || fail "orvatrix@.service retries sooner than a minute later"
  ! grep -q '^SuccessExitStatus=' "$service" || fail "orvatrix@.service takes a failed run for a clean end"

  systemd-analyze --help 2>/dev/null | grep -q -- '--offline' ||
    skip "this systemd-analyze cannot judge unit files offline: the exposure of the service is not measured"
  root=$work/root
  DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
  echo "== systemd-analyze security orvatrix@x.service"
  systemd-analyze security --offline=true --root="$root" orvatrix@x.service >"$work/security" 2>&1 ||
    { cat "$work/security"; fail "systemd-analyze security failed"; }
  grep -e '^✗' -e 'Overall exposure' "$work/security" || true
  exposure=$(sed -n 's/.*Overall exposure level for orvatrix@x.service: \([0-9.]*\).*/\1/p' "$work/security")
  [ -n "$exposure" ] || { cat "$work/security"; fail "systemd-analyze security gave no exposure level"; }
  awk -v e="$exposure" 'BEGIN { exit !(e <= 2.5) }' || fail "the service's exposure level $exposure is above 2.5"
  echo "exposure level $exposure (at most 2.5)"
}

check_deb() {
  command -v dpkg-deb >/dev/null 2>&1 || skip "dpkg-deb is missing: the Debian package is not built"
  command -v dpkg-shlibdeps >/dev/null 2>&1 || skip "dpkg-shlibdeps is missing: the package's dependencies cannot be computed"
  command -v file >/dev/null 2>&1 || skip "file is missing: cpack cannot find the program to compute its dependencies"
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
  set -- "$work"/package/*.deb
  [ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb"
  deb=$1

  echo "== dpkg-deb -I $(basename "$deb")"
  dpkg-deb -I "$deb"
  [ "$(dpkg-deb -f "$deb" Package)" = orvatrix ] || fail "the package is not named orvatrix"
  [ "$(dpkg-deb -f "$deb" Section)" = hamradio ] || fail "the package's section is not hamradio"
  version=$("$build/orvatrix" --version | sed -n '1s/^orvatrix //p')
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not the program's $version"
  case $(dpkg-deb -f "$deb" Depends) in
    *"libc6 (>="*) ;;
    *) fail "the dependencies were not computed from the program" ;;
  esac
  [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package names no maintainer"
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "the package has no extended description"

  echo "== dpkg-deb -c $(basename "$deb")"
  dpkg-deb -c "$deb" | tee "$work/contents"
  awk '$2 != "root/root" { bad = 1 } END { exit bad }' "$work/contents" || fail "not every entry belongs to root/root"
  awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents" | LC_ALL=C sort >"$work/packaged"
  expected_files >"$work/expected"
  diff -u "$work/expected" "$work/packaged" || fail "the package's files are not the expected ones"

  dpkg-deb -f "$deb" Depends | grep -q 'adduser' || fail "the package does not depend on adduser, which its postinst calls"
  dpkg-deb -e "$deb" "$work/control"
  for script in postinst prerm postrm; do
    cmp -s "$work/control/$script" "$source/cmake/debian/$script" || fail "the package's $script is not cmake/debian/$script"
  done

  check_lintian "$deb"
}

# lintian, where it is installed: no error and no warning.
check_lintian() {
  command -v lintian >/dev/null 2>&1 || skip "lintian is missing: $(basename "$1") is not linted (the checks above passed)"
  echo "== lintian $(basename "$1")"
  status=0
  # The maintainer is whoever builds the package: a check run as root, on a
  # host without a domain name, is no fault of the package.
  lintian --allow-root --info --fail-on error,warning \
    --suppress-tags root-in-contact,bogus-mail-host,bogus-mail-host-in-debian-changelog \
    "$1" >"$work/lintian" 2>&1 || status=$?
  cat "$work/lintian"
  [ "$status" -eq 0 ] || fail "lintian reports errors or warnings"
  echo "no errors, no warnings"
}

# The maintainer scripts on a scratch root (DPKG_ROOT), with the commands that
# change users replaced by ones that record their arguments.
check_scripts() {
  scripts=$source/cmake/debian
  root=$work/root
  units=$root/etc/systemd/system
  mkdir -p "$units/paths.target.wants" "$units/timers.target.wants" "$units/multi-user.target.wants" \
    "$root/usr/lib/systemd/system"
  : >"$root/usr/lib/systemd/system/other.service"
  : >"$units/orvatrix@.path"
  ln -s /usr/lib/systemd/system/orvatrix@.path "$units/paths.target.wants/orvatrix@var-lib-orvatrix.path"
  ln -s /usr/lib/systemd/system/orvatrix@.timer "$units/timers.target.wants/orvatrix@var-lib-orvatrix.timer"
  ln -s ../orvatrix@.path "$units/paths.target.wants/orvatrix@srv-bbs.path"
  ln -s /usr/lib/systemd/system/other.service "$units/multi-user.target.wants/other.service"
  ln -s /usr/lib/systemd/system/gone.service "$units/multi-user.target.wants/gone.service"
  links() { (cd "$units" && find . -type l | LC_ALL=C sort); }
  links >"$work/links.before"

  # On an upgrade the links stay; on remove and purge each link of an instance
  # whose unit file went with the package goes, and nothing else.
  DPKG_ROOT=$root sh "$scripts/postrm" upgrade 2.13.2 || fail "postrm upgrade failed"
  links | diff -u "$work/links.before" - || fail "postrm upgrade changed the links"
  DPKG_ROOT=$root sh "$scripts/prerm" remove || fail "prerm remove failed"
  DPKG_ROOT=$root sh "$scripts/postrm" remove || fail "postrm remove failed"
  links >"$work/links.after"
  grep -v '/orvatrix@var-lib-orvatrix\.' "$work/links.before" | diff -u - "$work/links.after" ||
    fail "postrm remove did not remove exactly the dangling links of the instances"
  DPKG_ROOT=$root sh "$scripts/postrm" purge || fail "postrm purge failed"
  links | diff -u "$work/links.after" - || fail "postrm purge changed the remaining links"

  # postinst creates the user and the group only when they are missing.
  stubs=$work/stubs
  mkdir "$stubs"
  for command in adduser addgroup; do
    printf '#!/bin/sh\necho %s "$@" >>"%s"\n' "$command" "$work/calls" >"$stubs/$command"
  done
  printf '#!/bin/sh\n[ -n "$ORVATRIX_KNOWN" ]\n' >"$stubs/getent"
  chmod +x "$stubs"/*
  : >"$work/calls"
  PATH=$stubs:$PATH DPKG_ROOT=$root sh "$scripts/postinst" configure || fail "postinst configure failed"
  echo "== postinst configure on a system without the user orvatrix:"
  cat "$work/calls"
  grep -qx 'addgroup --system orvatrix' "$work/calls" || fail "postinst did not create the group orvatrix"
  grep -q '^adduser --system --ingroup orvatrix .* orvatrix$' "$work/calls" || fail "postinst did not create the user orvatrix"
  : >"$work/calls"
  PATH=$stubs:$PATH DPKG_ROOT=$root ORVATRIX_KNOWN=1 sh "$scripts/postinst" configure 2.13.0 ||
    fail "postinst configure (upgrade) failed"
  [ ! -s "$work/calls" ] || fail "postinst created the user or group again: $(cat "$work/calls")"
}

# Every system call that the demo's runs, a --check and a hand-over make is one
# that the service's SystemCallFilter= lines allow, so that no run fails under
# systemd alone (a refused call returns EPERM).
check_syscalls() {
  command -v strace >/dev/null 2>&1 || skip "strace is missing: the system calls are not checked"
  command -v systemd-analyze >/dev/null 2>&1 || skip "systemd-analyze is missing: the filter cannot be read"
  calls_of() {
    systemd-analyze syscall-filter "$1" | sed -n 's/^    //p' | while read -r name; do
      case $name in
        @*) calls_of "$name" ;;
        '#'* | '') ;;
        *) echo "$name" ;;
      esac
    done
  }
  : >"$work/allowed"
  : >"$work/denied"
  sed -n 's/^SystemCallFilter=//p' "$source/contrib/orvatrix@.service" >"$work/filters"
  while read -r line; do
    case $line in
      '~'*) list=$work/denied line=${line#\~} ;;
      *) list=$work/allowed ;;
    esac
    for group in $line; do calls_of "$group" >>"$list"; done
  done <"$work/filters"
  LC_ALL=C sort -u "$work/denied" >"$work/denied.sorted"
  LC_ALL=C sort -u "$work/allowed" | LC_ALL=C comm -23 - "$work/denied.sorted" >"$work/permitted"
  [ -s "$work/permitted" ] || fail "the service's SystemCallFilter= allows no call"

  cp -R "$source/examples/demo" "$work/demo"
  mkdir "$work/demo/outbox"
  for arguments in "" /XITEMS --check "--hand-over outbox/REQFIL.IMP"; do
    # shellcheck disable=SC2086
    (cd "$work/demo" && ORVATRIX_CALLBOOK=CALLBOOK.TXT strace -f -qq -o "$work/trace" "$build/orvatrix" $arguments \
      >/dev/null 2>&1) || true
    sed -n 's/^[0-9]* *\([a-z0-9_]*\)(.*/\1/p' "$work/trace" >>"$work/used"
  done
  LC_ALL=C sort -u "$work/used" >"$work/used.sorted"
  grep -qx openat "$work/used.sorted" || fail "strace saw none of the runs' calls"
  echo "== system calls of the demo's runs, --check and --hand-over:"
  tr '\n' ' ' <"$work/used.sorted"
  echo
  LC_ALL=C comm -23 "$work/used.sorted" "$work/permitted" >"$work/refused"
  [ ! -s "$work/refused" ] || fail "orvatrix@.service would refuse: $(tr '\n' ' ' <"$work/refused")"
  echo "all of them allowed by the service's SystemCallFilter="
}

# The package for another architecture, built with Debian's cross compiler,
# and the demo's two runs (the file server and the database server) under qemu
# compared byte for byte with the same runs of this build: what they print,
# their exit statuses and every file they leave. The armhf package is the
# static armel build: its runs are made on an ARMv6 (arm1176: Pi Zero, Zero W,
# 1), an ARMv7 (cortex-a7: Pi 2) and an ARMv8 core in 32-bit mode (max: Pi 3,
# 4, 5 under a 32-bit system). The clock and the free-memory figure are fixed
# in every run (fixed-host.c, preloaded into this build and into qemu).
check_cross() {
  arch=$1
  case $arch in
    arm64) triplet=aarch64-linux-gnu processor=aarch64 qemu=qemu-aarch64 cpus=cortex-a53 ;;
    armhf) triplet=arm-linux-gnueabi processor=arm qemu=qemu-arm cpus="arm1176 cortex-a7 max" ;;
    *) fail "no cross build for $arch" ;;
  esac
  host=$(dpkg --print-architecture 2>/dev/null || echo unknown)
  [ "$host" != "$arch" ] || skip "this machine is $arch: the package check of this build covers it"
  for tool in "$triplet-g++" "$qemu" dpkg-deb dpkg-shlibdeps dpkg-architecture file readelf; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing: no $arch package (./run-tests as root installs it)"
  done

  cross=$build/cross-$arch
  # A cross build directory keeps the compiler it was first made with, whatever
  # the command line says later (the armhf package was once built with the
  # hard-float one): one made for another is made anew.
  if [ "$(cat "$cross/.compiler" 2>/dev/null)" != "$triplet-g++" ]; then
    rm -rf "$cross"
    mkdir -p "$cross"
    echo "$triplet-g++" >"$cross/.compiler"
  fi
  echo "== cross build in $cross"
  { cmake -S "$source" -B "$cross" -DCMAKE_BUILD_TYPE=Release -DORVATRIX_TESTS=OFF -DCMAKE_SYSTEM_NAME=Linux \
      -DCMAKE_SYSTEM_PROCESSOR=$processor -DCMAKE_CXX_COMPILER="$triplet-g++" &&
    cmake --build "$cross" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}"; } >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "the $arch build failed"; }
  (cd "$work" && cpack -G DEB --config "$cross/CPackConfig.cmake" -B "$work/package") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB failed for $arch"; }
  set -- "$work"/package/*.deb
  [ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb for $arch"
  deb=$1
  echo "== dpkg-deb -I $(basename "$deb")"
  dpkg-deb -I "$deb"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "the package's architecture is not $arch"
  depends=$(dpkg-deb -f "$deb" Depends)
  dpkg-deb -x "$deb" "$work/unpacked"
  program=$work/unpacked/usr/bin/orvatrix
  echo "== file usr/bin/orvatrix"
  file -b "$program"
  case $arch in
    armhf)
      # Static, for the ABI that every Pi runs, so nothing but adduser is needed.
      [ "$depends" = adduser ] || fail "the armhf package depends on more than adduser: $depends"
      file -b "$program" | grep -q 'statically linked' || fail "the armhf program is not statically linked"
      echo "== readelf -A usr/bin/orvatrix"
      readelf -A "$program" | tee "$work/attributes"
      grep -Eq 'Tag_CPU_arch: v(4T|5TE|5TEJ|6)$' "$work/attributes" || fail "the armhf program needs a newer core than ARMv6"
      ! grep -q 'Thumb-2' "$work/attributes" || fail "the armhf program holds Thumb-2 code, which ARMv6 cannot run"
      ;;
    *)
      case $depends in
        *"libc6 (>="*) ;;
        *) fail "the dependencies were not computed from the $arch program" ;;
      esac
      case $depends in
        *:* | *-cross*) fail "the dependencies name the cross toolchain's packages: $depends" ;;
      esac
      ;;
  esac
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort >"$work/packaged"
  expected_files "$arch" >"$work/expected"
  diff -u "$work/expected" "$work/packaged" || fail "the $arch package's files are not the expected ones"

  # One shim for this machine, preloaded into the native program and into
  # qemu; the free-memory figure from a file of the sysroot that qemu reads
  # in place of /proc/meminfo, with the target's libraries beside it.
  native_cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  "${native_cxx:-c++}" -x c -shared -fPIC -o "$work/fixed-host.so" "$source/tests/packaging/fixed-host.c" -ldl ||
    fail "the shim does not build for this machine"
  sysroot=$work/sysroot
  mkdir -p "$sysroot/proc"
  printf 'MemTotal:        4000000 kB\nMemFree:         1000000 kB\nMemAvailable:    1487744 kB\n' >"$sysroot/proc/meminfo"
  ln -s "/usr/$triplet/lib" "$sysroot/lib"
  fixed="LD_PRELOAD=$work/fixed-host.so ORVATRIX_FIXED_MEMINFO=$sysroot/proc/meminfo"
  demo_runs "$work/demo-native" env $fixed "$build/orvatrix"
  for cpu in $cpus; do
    demo_runs "$work/demo-$cpu" env $fixed "$qemu" -U LD_PRELOAD -U ORVATRIX_FIXED_MEMINFO -cpu "$cpu" -L "$sysroot" \
      "$program"
    echo "== the demo's runs of the packaged $arch program under $qemu -cpu $cpu:"
    cat "$work/demo-$cpu.transcript"
    cmp "$work/demo-native.transcript" "$work/demo-$cpu.transcript" ||
      { diff -u "$work/demo-native.transcript" "$work/demo-$cpu.transcript"; fail "the $arch runs on $cpu print other lines than the $host runs"; }
    diff -r "$work/demo-native" "$work/demo-$cpu" || fail "the $arch runs on $cpu leave other files than the $host runs"
    echo "== the same lines, exit statuses and files, byte for byte, as the $host runs:"
    (cd "$work/demo-$cpu" && find . -type f | LC_ALL=C sort | xargs cksum)
  done

  check_lintian "$deb"
}

# demo_runs DIR COMMAND...: the two runs of ./run-demo on a copy of
# examples/demo in DIR, with the times of its files kept (a 7plus part's footer
# holds its file's date), their output and exit statuses in DIR.transcript.
demo_runs() {
  dir=$1
  shift
  cp -pR "$source/examples/demo" "$dir"
  for server in "" /XITEMS; do
    echo "== orvatrix $server"
    status=0
    (cd "$dir" && TZ=UTC ORVATRIX_CALLBOOK=CALLBOOK.TXT "$@" $server 2>&1) || status=$?
    echo "== exit status $status"
  done >"$dir.transcript"
}

case $mode in
  install) check_install ;;
  units) check_units ;;
  deb) check_deb ;;
  scripts) check_scripts ;;
  syscalls) check_syscalls ;;
  cross) check_cross "$4" ;;
  *) fail "unknown check $mode" ;;
esac
echo "PASS: $mode"
