#!/usr/bin/env bash
# Draws a help page as a browser shows it, for looking at the pages' style:
#   tools/draw_help_page.sh [PAGE [OUT.png]]
# PAGE is a page of the built help (default action_21.html, "Set Attribute string"), taken from
# build/native/help/pages; OUT defaults to docs/help/reference-page.png, the picture kept in the
# repository as the reference of the page style. Needs Debian's chromium (`apt-get install
# chromium`; no test uses it, so tools/setup.sh leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
page="${1:-action_21.html}"
out="${2:-docs/help/reference-page.png}"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
pages="build/native/help/pages"
[ -f "$pages/$page" ] || { echo "draw_help_page.sh: no $pages/$page; build the native preset first" >&2; exit 1; }
command -v chromium >/dev/null || { echo "draw_help_page.sh: install chromium first (apt-get install chromium)" >&2; exit 1; }
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
chromium --headless --no-sandbox --disable-gpu --disable-background-networking --disable-component-update \
  --disable-sync --no-first-run --user-data-dir="$profile" --hide-scrollbars --window-size=900,1200 \
  --screenshot="$out" "file://$PWD/$pages/$page" >/dev/null 2>&1
echo "draw_help_page.sh: $out"
