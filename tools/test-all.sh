#!/usr/bin/env bash
# Builds every configuration and runs every test: native (ASan+UBSan), 32-bit Linux under
# qemu-i386, 64-bit Windows under wine64, the 32-bit Windows product with its checks, its help
# file and its release archive, the 32-bit Windows suite in a 32-bit wine root under qemu-i386
# against that archive's Quillet.mfx, the fuzz targets for a bounded time on their seed corpora,
# and a build of the benchmarks.
# FUZZ_SECONDS (default 30) bounds each fuzz target's run.
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEDEBUG=-all
fuzz_seconds="${FUZZ_SECONDS:-30}"
jobs="$(nproc)"
# Tests spend much of their time waiting (emulator and wine start-ups, loopback servers, the
# update checker's deadlines): twice as many run at once as there are cores.
test_jobs=$((jobs * 2))
status=0
summary=()
run_start=$SECONDS

# The compilers touch hundreds of megabytes per source, and on a virtual machine every 4 KB page
# they fault in is costly: with transparent huge pages for every process, builds take about a
# quarter less CPU time. That is a setting of the whole machine, so it is changed only when asked:
# with QUILLET_HUGE_PAGES=1, and where the run may write it (as root), the run sets it to "always"
# for its own length and puts the old value back when it ends or is interrupted. A run killed
# outright cannot put it back, which is why it is never the default.
thp=/sys/kernel/mm/transparent_hugepage/enabled
if [ "${QUILLET_HUGE_PAGES:-0}" = 1 ] && [ -w "$thp" ] && ! grep -q '\[always\]' "$thp"; then
  thp_before="$(sed 's/.*\[\(.*\)\].*/\1/' "$thp")"
  if echo always >"$thp" 2>/dev/null; then
    trap 'echo "$thp_before" >"$thp"' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    echo "transparent huge pages: always for this run (was: $thp_before)"
  fi
fi

stage() {  # stage NAME COMMAND...
  local name="$1"; shift
  local start=$SECONDS
  echo "=== $name"
  if "$@"; then summary+=("$name: ok ($((SECONDS - start)) s)")
  else summary+=("$name: FAILED ($((SECONDS - start)) s)"); status=1; fi
}

# Configuring runs mostly on one core and the presets are independent: all of them are configured
# at once, before the first build. A failed configuration shows its log.
configure_all() {
  local logs; logs="$(mktemp -d)"
  local pids=() preset ok=0
  for preset in native linux32 win64 win32 fuzz bench; do
    cmake --preset "$preset" >"$logs/$preset.log" 2>&1 &
    pids+=($!)
  done
  for preset in native linux32 win64 win32 fuzz bench; do
    if ! wait "${pids[0]}"; then echo "--- configuring $preset failed:"; cat "$logs/$preset.log"; ok=1; fi
    pids=("${pids[@]:1}")
  done
  rm -rf "$logs"
  return $ok
}

suite() {  # suite PRESET [CTEST OPTIONS]
  local preset="$1"; shift
  cmake --build --preset "$preset" -j "$jobs" &&
  ctest --preset "$preset" -j "$test_jobs" "$@"
}

# One fuzz target on its corpus for the bounded time; its log is printed when it fails.
fuzz_one() {  # fuzz_one TARGET STATUS_FILE
  local target="$1" status_file="$2"
  local name; name="$(basename "$target")"
  local corpus=("fuzz/corpus/${name#fuzz_}")
  # The documentation's example scripts seed the scenario language without a copy.
  if [ "$name" = fuzz_hostsim_script ]; then corpus+=(docs/examples); fi
  local work; work="$(mktemp -d)"
  if ! "$target" -max_total_time="$fuzz_seconds" -print_final_stats=1 "$work" "${corpus[@]}" \
      >"$work.log" 2>&1; then
    { echo "--- $name for ${fuzz_seconds} s: FAILED"; tail -40 "$work.log"; } >"$status_file"
  else
    { echo "--- $name for ${fuzz_seconds} s"; grep -E "stat::number_of_executed_units" "$work.log" || true; } \
      >"$status_file.ok"
  fi
  rm -rf "$work" "$work.log"
}

# The targets are independent and each uses one core: as many run at once as there are cores.
fuzz() {
  cmake --build --preset fuzz --target fuzz_targets -j "$jobs" || return 1
  local results; results="$(mktemp -d)"
  local running=0
  for target in build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
    fuzz_one "$target" "$results/$(basename "$target")" &
    running=$((running + 1))
  done
  wait
  local ok=0
  for report in "$results"/*; do
    [ -e "$report" ] || continue
    cat "$report"
    case "$report" in *.ok) ;; *) ok=1 ;; esac
  done
  rm -rf "$results"
  return $ok
}

stage "layer check (includes point down)" python3 tools/check_layers.py
stage "configure every preset" configure_all
stage "native tests (ASan+UBSan)" suite native
stage "linux32 tests (qemu-i386)" suite linux32
# Wine occasionally fails to start a program right after its server (re)starts; a test that
# fails twice in a row is a failure.
stage "win64 tests (wine64)" suite win64 --repeat until-pass:2
stage "win32 product Quillet.mfx" cmake --build --preset win32 -j "$jobs"
stage "release archive and help file (win32)" ctest --preset win32
# The 32-bit Windows build itself, run in the 32-bit wine root under qemu-i386 (tools/wine32,
# built by tools/setup.sh): every unit test, and every scenario against the Quillet.mfx that the
# release archive above ships. The wine session (a fresh prefix, a persistent server, a warm-up
# run) lives for the length of the stage's tests and is ended even when the stage is cut short.
win32_lane() {
  local log; log="$(mktemp)"
  if ! cmake --preset win32-tests >"$log" 2>&1; then cat "$log"; rm -f "$log"; return 1; fi
  rm -f "$log"
  cmake --build --preset win32-tests -j "$jobs" || return 1
  (
    trap 'tools/wine32/session.sh stop' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    # As under wine64, a start-up that wine fumbles is given a second try; a test that fails
    # twice in a row is a failure.
    tools/wine32/session.sh start && ctest --preset win32-tests -j "$test_jobs" --repeat until-pass:2
  )
}
stage "win32 tests (32-bit wine under qemu-i386, shipped Quillet.mfx)" win32_lane
stage "fuzz targets" fuzz
# Only the benchmarks: the tool and the simulator are built and tested by the suites above.
stage "benchmarks build" cmake --build --preset bench --target benchmarks -j "$jobs"

echo "=== summary"
printf '%s\n' "${summary[@]}"
echo "whole run: $((SECONDS - run_start)) s"
exit $status
