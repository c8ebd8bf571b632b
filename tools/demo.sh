#!/usr/bin/env bash
# Makes the demo café under demo/ and starts the server on it. $1: build folder.
set -euo pipefail
build=$(realpath "${1:-build}")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: QuendrixServer needs a desktop session (or run it under xvfb-run)." >&2
  exit 1
fi
demo=$(pwd)/demo
mkdir -p "$demo"
"$build/tools/quendrix-setup" server --drive-c "$demo/server" PC1 PC2 PC3 PC4
"$build/tools/quendrix-setup" station --net-root "$demo/net" PC1 PC2 PC3
export QUENDRIX_DRIVE_C="$demo/server" QUENDRIX_NET_ROOT="$demo/net"
cd "$demo/server/Program Files/Vorlandix/QuendrixServer"
exec "$build/server/QuendrixServer"
