#!/usr/bin/env bash
# Installs everything every configuration needs on a Debian 12 machine, and fetches Debian's
# TinyXML source package (with its patches) for the Windows builds, and builds the 32-bit wine
# root of the win32-tests lane in .deps/wine32 (tools/wine32/make-root.sh). Safe to run again.
# The help file is compiled with chmcmd (fp-utils) and read back by its test with python3-chm.
# Sealed files use OpenSSL's libcrypto (libssl-dev, and its i386 package for linux32); wine's
# system cryptography does AES-GCM through GnuTLS, which wine only recommends.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

packages=(
  cmake ninja-build g++ g++-multilib clang libclang-rt-14-dev file python3
  libtinyxml-dev libtinyxml-dev:i386 libgtest-dev googletest libbenchmark-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine64 qemu-user
  rapidjson-dev libssl-dev libssl-dev:i386 openssl dpkg-dev libpng-dev zlib1g-dev libpng-dev:i386
  fp-utils python3-chm libxml2-dev libgnutls30
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
needs_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=1
# Debian's sources list gives the deb-src entry for the TinyXML source package.
src_list=/etc/apt/sources.list.d/quillet-deb-src.sources
needs_src=0
[ -f "$src_list" ] || needs_src=1

if [ "$needs_i386" = 1 ]; then $SUDO dpkg --add-architecture i386; fi
if [ "$needs_src" = 1 ]; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src_list" >/dev/null
  else
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee "${src_list%.sources}.list" >/dev/null
    $SUDO touch "$src_list"
  fi
fi
if [ "${#missing[@]}" -gt 0 ] || [ "$needs_i386" = 1 ] || [ "$needs_src" = 1 ] || [ ! -d .deps/tinyxml-2.6.2 ]; then
  $SUDO apt-get update -q
fi
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian's TinyXML with its patches, compiled by the two Windows builds.
if [ ! -f .deps/tinyxml-2.6.2/tinyxml.cpp ]; then
  rm -rf .deps/tinyxml-src && mkdir -p .deps/tinyxml-src
  (cd .deps/tinyxml-src && apt-get source -q tinyxml >/dev/null 2>&1)
  mv .deps/tinyxml-src/tinyxml-2.6.2 .deps/tinyxml-2.6.2
  rm -rf .deps/tinyxml-src
fi

# The 32-bit wine root under .deps/wine32 that runs the 32-bit Windows build (qemu-i386 under it).
tools/wine32/make-root.sh

# wine64 needs its prefix once; creating it here keeps the first test from paying for it.
if [ ! -d "${WINEPREFIX:-$HOME/.wine}" ]; then
  WINEDEBUG=-all /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
fi
echo "setup: done"
