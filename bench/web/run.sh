#!/usr/bin/env bash
# Builds quendrix-web and bench_web as a release build and runs the bench
# (needs root: the cluster runs as nobody):
#   bench/web/run.sh [PER_CAFE] [CAFES] [CLIENTS] [SECONDS]
# The filled cluster is kept in build-bench/web-data (or
# QUENDRIX_BENCH_WEB_DATA) and used again by the next run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
"$root/tools/install-deps.sh" postgresql wrk
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_web quendrix-web
export QUENDRIX_BENCH_WEB_DATA="${QUENDRIX_BENCH_WEB_DATA:-$build/web-data}"
exec "$build/bench/web/bench_web" "$build/web/quendrix-web" "$@"
