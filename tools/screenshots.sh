#!/usr/bin/env bash
# Remakes doc/screenshots/: the board, the central control window and the
# reports window in every language of translations/, on a display of their own.
# $1: build folder (default build).
set -euo pipefail
build=$(realpath "${1:-build}")
cd "$(dirname "$0")/.."
cmake --build "$build" --target quendrix-screenshots
for ts in translations/quendrix_*.ts; do
  language=$(basename "$ts" .ts)
  language=${language#quendrix_}
  xvfb-run -a -s '-screen 0 1280x1024x24' \
    "$build/tools/quendrix-screenshots" --language "$language" doc/screenshots
done
