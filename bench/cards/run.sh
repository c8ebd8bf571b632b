#!/usr/bin/env bash
# Runs bench_card_open beside twelve live stations over SMB (needs root):
#   bench/cards/run.sh BUILD_DIR [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
shift
export QUENDRIX_TEST_TOOLS_DIR="$build/tools"
exec "$here/../../tests/smb/harness.sh" --live 12 --dead 0 --refused 0 \
  --tarpit "$build/tests/smb/quendrix-smb-tarpit" -- "$build/bench/cards/bench_card_open" "$@"
