#!/usr/bin/env bash
# Runs bench_smb beside twelve live and four dead stations (needs root):
#   bench/smb/run.sh BUILD_DIR [TICKS] [PACE_MS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
shift
export QUENDRIX_TEST_TOOLS_DIR="$build/tools"
exec "$here/../../tests/smb/harness.sh" --live 12 --dead 4 --refused 0 \
  --tarpit "$build/tests/smb/quendrix-smb-tarpit" -- "$build/bench/smb/bench_smb" "$@"
