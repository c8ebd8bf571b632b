#!/usr/bin/env bash
# Runs every fuzz program of BUILD for SECONDS each and prints, per program:
# runs, executions per second, coverage (edges), crashes. Exits non-zero on
# any crash, hang (an input taking over 1 s), leak or sanitizer report.
# Usage: bench/fuzz/run.sh BUILD SECONDS [NAME...]   (e.g. bench/fuzz/run.sh build-fuzz 600)
# NAMEs (e.g. smb_frames) run only those programs: one at a time on a busy machine.
# BUILD is configured with clang and QUENDRIX_FUZZ=ON when it is not yet.
set -euo pipefail
if [ $# -lt 2 ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 BUILD SECONDS [NAME...]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "$1")
seconds=$2
shift 2
only=("$@")

"$root/tools/install-deps.sh" clang-14 libfuzzer-14-dev libclang-rt-14-dev
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DQUENDRIX_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target fuzzers >/dev/null

# New inputs go to the build's own corpus; the seeds and kept regressions
# in the repository are read, never written.
work="$build/fuzz-runs"
mkdir -p "$work"
failed=0
printf '%-14s %12s %10s %8s %8s  %s\n' target runs exec/s edges crashes log
for program in "$build"/fuzz/fuzz_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  name=${program##*/fuzz_}
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $name "* ]]; then continue; fi
  corpus="$work/$name/corpus"
  artifacts="$work/$name/artifacts"
  log="$work/$name/log"
  mkdir -p "$corpus" "$artifacts"
  rm -f "$artifacts"/*
  dirs=("$corpus")
  for d in "$root/fuzz/corpus/$name" "$root/fuzz/regressions/$name"; do
    [ -d "$d" ] && dirs+=("$d")
  done
  status=0
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    nice -n 10 "$program" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "${dirs[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  edges=$({ grep -o 'cov: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
  found=$(find "$artifacts" -type f | wc -l)
  reports=$(grep -c -E '^==[0-9]+==ERROR|runtime error:|property broken' "$log" || true)
  crashes=$((found > reports ? found : reports))
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  [ "$crashes" -eq 0 ] || failed=1
  printf '%-14s %12s %10s %8s %8s  %s\n' "$name" "${runs:--}" "${speed:--}" "${edges:--}" \
    "$crashes" "${log#"$root"/}"
done
if [ "$failed" -ne 0 ]; then
  echo "FAILED: see the logs above; the inputs are in $work/*/artifacts" >&2
  exit 1
fi
