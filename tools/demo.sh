#!/usr/bin/env bash
# Makes the demo café under demo/ and starts the server on it. PC1 runs the
# real station service and its session program (in a window of its own), both
# as this user, with a stand-in logind on a private bus; station simulators
# keep PC2 and PC3 reachable; PC4 has no client folder and stays unreachable.
# $1: build folder.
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
# The counter computer is "SERVER" on the demo network, so ServerPicker can
# register a station with it: its share C is the server's drive C folder.
mkdir -p "$demo/net/SERVER"
ln -sfn "$demo/server" "$demo/net/SERVER/C"
export QUENDRIX_DRIVE_C="$demo/server" QUENDRIX_NET_ROOT="$demo/net"
# "Card.exe" and ServerPicker's "SVCHOST.EXE" (quendrix-station) are looked
# for beside the program that starts them, then on the PATH.
export PATH="$build/card:$build/station:$PATH"

sims=()
stop_sims() {
  [ ${#sims[@]} -eq 0 ] || kill "${sims[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop_sims EXIT
# PC1's drive C is its folder of the demo network. Its shut-down and log-off
# orders, and the sessions its service ends, must not reach this computer's
# logind: a stand-in on a bus of its own hears them and prints them.
"$build/tools/quendrix-logind-standin" >"$demo/logind.log" &
sims+=($!)
for _ in $(seq 100); do
  [ -s "$demo/logind.log" ] && break
  sleep 0.1
done
bus=$(head -n1 "$demo/logind.log")
[ -n "$bus" ] || { echo "The stand-in logind did not start." >&2; exit 1; }
tail -n +2 -f "$demo/logind.log" &
sims+=($!)
mkdir -p "$demo/run"
export DBUS_SYSTEM_BUS_ADDRESS="$bus"
"$build/station/quendrix-stationd" --drive-c "$demo/net/PC1/C" --kiosk-user "$(id -un)" \
  --socket "$demo/run/session.sock" --login-socket "$demo/run/login.sock" &
sims+=($!)
"$build/station/quendrix-station" --windowed --station-name PC1 --socket "$demo/run/session.sock" &
sims+=($!)
unset DBUS_SYSTEM_BUS_ADDRESS
for pc in PC2 PC3; do
  "$build/tools/quendrix-station-sim" --net-root "$demo/net" "$pc" &
  sims+=($!)
done

server="$build/server/QuendrixServer"
cd "$demo/server/Program Files/Vorlandix/QuendrixServer"
status=0
"$server" || status=$?
# Refresh all ends this copy after starting a new one; the stations stay up
# until no copy runs.
while pgrep -f -x "$server.*" >/dev/null; do sleep 1; done
exit $status
