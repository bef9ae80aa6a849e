#!/bin/sh
# Checks what an installation of the build puts where, and the Debian package.
#
#   check-install.sh install BUILD_DIR SOURCE_DIR   cmake --install into a DESTDIR
#   check-install.sh units   BUILD_DIR SOURCE_DIR   systemd-analyze verify the units
#   check-install.sh deb     BUILD_DIR SOURCE_DIR   cpack -G DEB, dpkg-deb -c / -I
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
# setup exactly as it is in examples/demo.
expected_files() {
  {
    printf '%s\n' usr/bin/orvatrix \
      usr/lib/systemd/system/orvatrix@.path \
      usr/lib/systemd/system/orvatrix@.service \
      usr/lib/systemd/system/orvatrix@.timer \
      usr/share/man/man1/orvatrix.1.gz \
      "$doc/changelog.gz" \
      "$doc/copyright" \
      "$doc/contrib/orvatrix-fbb-server" \
      "$doc/contrib/orvatrix.crontab"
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
  grep -qx 'ExecStart=/usr/bin/orvatrix' "$root/usr/lib/systemd/system/orvatrix@.service" ||
    fail "orvatrix@.service does not start the installed program"

  # The crontab line: five time fields and a command that runs the program.
  grep -v -e '^#' -e '^$' "$source/contrib/orvatrix.crontab" >"$work/cron"
  [ "$(wc -l <"$work/cron")" -eq 1 ] || fail "contrib/orvatrix.crontab holds more than one line"
  grep -Eq '^[0-9*/,-]+ [0-9*/,-]+ [0-9*/,-]+ [0-9*/,-]+ [0-9*/,-]+ cd [^ ]+ && /usr/bin/orvatrix$' "$work/cron" ||
    fail "the crontab line is not of the form 'm h dom mon dow cd DIR && /usr/bin/orvatrix'"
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
}

check_deb() {
  command -v dpkg-deb >/dev/null 2>&1 || skip "dpkg-deb is missing: the Debian package is not built"
  command -v dpkg-shlibdeps >/dev/null 2>&1 || skip "dpkg-shlibdeps is missing: the package's dependencies cannot be computed"
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
  set -- "$work"/package/*.deb
  [ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb"
  deb=$1

  echo "== dpkg-deb -I $(basename "$deb")"
  dpkg-deb -I "$deb"
  [ "$(dpkg-deb -f "$deb" Package)" = orvatrix ] || fail "the package is not named orvatrix"
  [ "$(dpkg-deb -f "$deb" Section)" = hamradio ] || fail "the package's section is not hamradio"
  version=$("$build/orvatrix" --version | cut -d' ' -f2)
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

  if command -v lintian >/dev/null 2>&1; then
    echo "== lintian $(basename "$deb")"
    lintian "$deb" >"$work/lintian" 2>&1 || true
    cat "$work/lintian"
    if grep -q '^E: ' "$work/lintian"; then fail "lintian reports errors"; fi
  else
    echo "lintian is missing: the package is not linted"
  fi
}

case $mode in
  install) check_install ;;
  units) check_units ;;
  deb) check_deb ;;
  *) fail "unknown check $mode" ;;
esac
echo "PASS: $mode"
