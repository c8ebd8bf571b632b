#!/usr/bin/env bash
# Runs bench_smb --hall beside a hundred live stations, each its own smbd
# (needs root):
#   bench/smb/hall.sh BUILD_DIR [TICKS] [PACE_MS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
shift
export QUENDRIX_TEST_TOOLS_DIR="$build/tools"
exec "$here/../../tests/smb/harness.sh" --live 100 --dead 0 --refused 0 \
  -- "$build/bench/smb/bench_smb" --hall "$@"
