#!/usr/bin/env bash
# Fuzzes one target of tests/fuzz with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
# Usage: scripts/fuzz.sh TARGET SECONDS     (TARGET: the name of a tests/fuzz/fuzz_TARGET.cpp;
#        "all" runs each in turn)
# Starts from the target's corpus; what the fuzzer finds is written to build-fuzz/findings/
# (copy a finding into tests/fuzz/corpus/TARGET/ with its fix). Prints runs, runs per second
# and findings; exits 1 when there was a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

target="${1:?usage: scripts/fuzz.sh TARGET SECONDS}"
seconds="${2:?usage: scripts/fuzz.sh TARGET SECONDS}"
if [ "$target" = all ]; then
  status=0
  for t in tests/fuzz/fuzz_*.cpp; do
    t="$(basename "$t" .cpp)"
    "$0" "${t#fuzz_}" "$seconds" || status=1
  done
  exit "$status"
fi

bash scripts/deps.sh fuzz

build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCORV_SANITIZE=ON -DCORV_FUZZ=ON -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j4 --target "fuzz_$target" corvdb

findings="$build/findings/$target"
work="$build/work/$target"
mkdir -p "$findings" "$work"
cp -n tests/fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
log="$build/fuzz_$target.log"
status=0
# A finding ends the run early: the rate is over the time it ran. Findings of earlier runs
# stay in the folder; only those newer than this mark are this run's.
mark="$build/fuzz_$target.started"
touch "$mark"
started="$(date +%s%N)"
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen \
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len=70000 -timeout=20 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$work" >"$log" 2>&1 || status=$?
ran_ms="$(( ($(date +%s%N) - started) / 1000000 ))"
[ "$ran_ms" -gt 0 ] || ran_ms=1

runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
found="$(find "$findings" -type f -newer "$mark" | wc -l)"
echo "fuzz $target: ${runs:-0} runs in $(( ran_ms / 1000 )).$(printf '%03d' $(( ran_ms % 1000 ))) s" \
  "($seconds asked), $(( ${runs:-0} * 1000 / ran_ms )) runs/s, $found findings (log $log)"
if [ "$status" -ne 0 ] || [ "$found" -gt 0 ]; then
  grep -m5 -E "ERROR|fuzz rule broken|SUMMARY" "$log" || true
  exit 1
fi
