#!/usr/bin/env bash
# Builds the product (Quillet.mfx for Windows, Quillet.so for Linux) and the host simulator,
# then runs the example scenarios through the simulator against the built library.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
cmake --preset win32 >/dev/null && cmake --build --preset win32 -j "$jobs"
cmake --preset bench >/dev/null && cmake --build --preset bench -j "$jobs" --target Quillet
if [ -x build/bench/hostsim/quillet-host ]; then
  for script in docs/examples/*.qscript; do
    echo "=== $script"
    build/bench/hostsim/quillet-host --library build/bench/Quillet.so "$script"
  done
else
  echo "Built build/win32/Quillet.mfx and build/bench/Quillet.so"
fi
