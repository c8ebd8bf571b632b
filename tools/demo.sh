#!/usr/bin/env bash
# Makes the demo café under demo/ and starts the server on it. PC1 runs the
# real station service and its session program (in a window of its own), both
# as this user, with a stand-in logind on a private bus; station simulators
# keep PC2 and PC3 reachable; PC4 has no client folder and stays unreachable.
# A hall: with --stations N (or QUENDRIX_STATIONS=N) beyond 4 the registry
# lists PC1 to PCN, all but the last kept alive.
# $1: build folder; then --stations N.
set -euo pipefail
build=$(realpath "${1:-build}")
shift || true
stations=${QUENDRIX_STATIONS:-}
while [ $# -gt 0 ]; do
  case "$1" in
    --stations) stations=${2:?--stations needs a number}; shift 2 ;;
    --stations=*) stations=${1#--stations=}; shift ;;
    *) echo "Unknown argument '$1' (only --stations N)." >&2; exit 2 ;;
  esac
done
listed=4
if [ -n "$stations" ]; then
  export QUENDRIX_STATIONS="$stations"
  # QuendrixServer checks the number itself; the demo only needs it whole.
  [[ "$stations" =~ ^[0-9]+$ ]] && [ "$stations" -gt 4 ] && listed=$stations
fi
names=()
for i in $(seq "$listed"); do names+=("PC$i"); done
alive=("${names[@]:0:$((listed - 1))}")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: QuendrixServer needs a desktop session (or run it under xvfb-run)." >&2
  exit 1
fi
demo=$(pwd)/demo
mkdir -p "$demo"
"$build/tools/quendrix-setup" server --drive-c "$demo/server" "${names[@]}"
"$build/tools/quendrix-setup" station --net-root "$demo/net" "${alive[@]}"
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
# One simulator for all of them.
"$build/tools/quendrix-station-sim" --net-root "$demo/net" "${alive[@]:1}" &
sims+=($!)

server="$build/server/QuendrixServer"
cd "$demo/server/Program Files/Vorlandix/QuendrixServer"
status=0
"$server" || status=$?
# Refresh all ends this copy after starting a new one; the stations stay up
# until no copy runs.
while pgrep -f -x "$server.*" >/dev/null; do sleep 1; done
exit $status
