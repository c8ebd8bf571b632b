#!/usr/bin/env bash
# Runs bench_notify beside one live station over SMB (needs root):
#   bench/cards/run_notify.sh BUILD_DIR [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
shift
export QUENDRIX_TEST_TOOLS_DIR="$build/tools"
exec "$here/../../tests/smb/harness.sh" --live 1 --dead 0 --refused 0 \
  -- "$build/bench/cards/bench_notify" "$@"
