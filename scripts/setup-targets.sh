#!/usr/bin/env bash
# Installs what the Windows and 32-bit builds need on a Debian machine (as root, with apt-get):
# the mingw-w64 cross compilers, the 32-bit multilib compiler and wine with its 32-bit side.
# Without root a missing package is an error; a failed install ends with apt-get's reason.
set -euo pipefail
packages=(mingw-w64 g++-multilib wine wine64 wine32:i386)

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get "$@" >&2 && return
  echo "setup-targets: 'apt-get $*' failed (status $?): the Windows and 32-bit builds need it" >&2
  exit 1
}

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "setup-targets: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
echo "setup-targets: installing ${missing[*]}" >&2
# wine32 is an i386 package.
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt_get update -qq
apt_get install -y -qq "${missing[@]}"
