#!/bin/sh
# Installs the build and test tools that a fresh Debian machine lacks.
set -e
# fonts-wine and fonts-liberation: the fonts of the windows that tests show
# (Wine's own dialog and title-bar fonts, a face with the common metrics).
packages="cmake ninja-build make g++ python3 googletest binutils-mingw-w64-x86-64
 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
 wine64 xvfb xauth
 fonts-wine fonts-liberation"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -ne 0 ]; then
  echo "run as root, or install these Debian packages first:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends $missing
