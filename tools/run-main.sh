#!/usr/bin/env bash
# Builds the product (Quillet.mfx for Windows with its help file and release archive, and the same
# object as Quillet.so for Linux) and the host simulator, then runs the example scenarios of
# docs/examples through the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
jobs="$(nproc)"
cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs"
cmake --preset bench >/dev/null && cmake --build --preset bench -j "$jobs" --target Quillet quillet-host
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
for script in "$root"/docs/examples/*.qscript; do
  echo "=== $(basename "$script")"
  # A first line "# args: ..." gives quillet-host further arguments, as in the test suite.
  args=()
  first="$(head -n 1 "$script")"
  if [[ "$first" == "# args: "* ]]; then read -r -a args <<<"${first#\# args: }"; fi
  "$root/build/bench/quillet-host" --library "$root/build/bench/Quillet.so" "${args[@]}" "$script"
done
echo "=== built $root/build/win32/Quillet.mfx"
echo "=== release archive: $(ls "$root"/build/win32/release/Quillet-*.zip)"
