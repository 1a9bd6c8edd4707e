#!/bin/sh
# A session of the 32-bit wine root for tools/wine32/run:
#   tools/wine32/session.sh start   a fresh prefix, a persistent wineserver and one warm-up run
#   tools/wine32/session.sh stop    ends the session's wineserver (and every wine process in it)
# Wine's background processes (services, explorer) start with the first program of a session,
# and under qemu some of them crash on the way; while they start they hold that first
# program's output pipe, so a test that started a cold session hung until its timeout. The
# warm-up run takes that first start out of the tests.
set -eu
top="$(cd "$(dirname "$0")/../.." && pwd)"
export WINEPREFIX="${WINE32_PREFIX:-$top/build/wine32-prefix}"
export WINEARCH=win32 WINEDEBUG=-all WINESERVER=/usr/lib/wine/wineserver64
export WINELOADER="$top/.deps/wine32/root/usr/lib/wine/wine"
case "${1:-}" in
  start)
    # Making the prefix under qemu can hang (once seen: wineboot still waiting after 20 minutes),
    # so each try is bounded and a hung one is ended and tried again once.
    for try in 1 2; do
      /usr/lib/wine/wineserver64 -k 2>/dev/null || true
      rm -rf "$WINEPREFIX"
      mkdir -p "$WINEPREFIX"
      timeout 180 "$WINELOADER" wineboot --init >/dev/null 2>&1 || true
      # The server writes the prefix's registry files when it ends.
      timeout 60 /usr/lib/wine/wineserver64 -w 2>/dev/null || /usr/lib/wine/wineserver64 -k 2>/dev/null || true
      [ -f "$WINEPREFIX/system.reg" ] && break
      echo "tools/wine32/session.sh: try $try made no prefix" >&2
    done
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "tools/wine32/session.sh: wineboot made no prefix in $WINEPREFIX" >&2
      exit 1
    fi
    /usr/lib/wine/wineserver64 -p
    # The warm-up: a program that ends at once, its output discarded.
    "$top/tools/wine32/run" cmd /c exit >/dev/null 2>&1 </dev/null || true
    echo "wine32 session: prefix $WINEPREFIX"
    ;;
  stop)
    /usr/lib/wine/wineserver64 -k 2>/dev/null || true
    /usr/lib/wine/wineserver64 -w 2>/dev/null || true
    ;;
  *)
    echo "usage: tools/wine32/session.sh start|stop" >&2
    exit 2
    ;;
esac
