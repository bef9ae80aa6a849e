# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by run-demo and run-tests: installs the Debian packages that they need
# when something is missing. As root it runs apt-get; otherwise it prints the one
# command that installs them. A required package that stays missing ends the
# script; an optional one only costs the checks that need it, which then skip.
#
#   need required|optional PACKAGE TEST...   PACKAGE is wanted when TEST fails
#   install_needs NAME                        NAME is the script that asks

needs_required=""
needs_optional=""

has() { command -v "$1" >/dev/null 2>&1; }

need() {
  kind=$1
  package=$2
  shift 2
  if ! "$@" >/dev/null 2>&1; then
    case $kind in
      required) needs_required="$needs_required $package" ;;
      *) needs_optional="$needs_optional $package" ;;
    esac
  fi
}

# The packages of a list that the archive knows (a cross compiler that no
# package provides for this machine is left out, and its checks skip).
known_packages() {
  for package in "$@"; do
    apt-cache show "$package" >/dev/null 2>&1 && printf '%s ' "$package"
  done
}

install_needs() {
  who=$1
  [ -n "$needs_required$needs_optional" ] || return 0
  if [ "$(id -u)" -eq 0 ] && has apt-get; then
    echo "$who: installing$needs_required$needs_optional"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q || true
    if [ -n "$needs_required" ]; then
      # shellcheck disable=SC2086
      apt-get install -y -q --no-install-recommends $needs_required ||
        { echo "$who: could not install$needs_required" >&2; exit 1; }
    fi
    # shellcheck disable=SC2086
    optional=$(known_packages $needs_optional)
    if [ -n "$optional" ]; then
      # shellcheck disable=SC2086
      apt-get install -y -q --no-install-recommends $optional ||
        echo "$who: could not install $optional; the checks that need them skip" >&2
    fi
  elif [ -n "$needs_required" ]; then
    echo "$who: missing$needs_required$needs_optional; install with: sudo apt-get install$needs_required$needs_optional" >&2
    exit 1
  else
    echo "$who: the checks that need$needs_optional skip; to run them: sudo apt-get install$needs_optional" >&2
  fi
}
