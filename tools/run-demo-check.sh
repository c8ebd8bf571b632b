#!/usr/bin/env bash
# Starts ./run under a virtual display, chooses timed working in the mode
# chooser, waits for the board and ends the server: proof that ./run reaches
# the board, and how long it takes. For the clean room:
#   tools/clean-room.sh tools/run-demo-check.sh
# The display is the one thing not ./run's to install (a desktop has one).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth xdotool >/dev/null
fi
export START=$(date +%s)
xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -u
  ./run > run.log 2>&1 &
  run=$!
  failed() { echo "run-demo-check: $1"; cat run.log; exit 1; }
  # Windows of the server shown on the screen, with their sizes: "ID WIDTH".
  windows() {
    for w in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null); do
      echo "$w $(xdotool getwindowgeometry "$w" | sed -n "s/.*Geometry: \([0-9]*\)x.*/\1/p")"
    done
  }
  clicked=-10
  for i in $(seq 1 1800); do
    kill -0 "$run" 2>/dev/null || failed "./run ended before the board showed"
    # Not pgrep: ./run installs procps itself, and this check must not do it first.
    pid=$(grep -lx QuendrixServer /proc/[0-9]*/comm 2>/dev/null | head -1 | cut -d/ -f3 || true)
    if [ -n "$pid" ]; then
      # The mode chooser is 318 wide; the board is the wide window after it.
      board=$(windows "$pid" | awk "\$2 > 400 {print \$1; exit}")
      if [ -n "$board" ]; then
        echo "run-demo-check: board window $board \"$(xdotool getwindowname "$board")\"," \
             "$(xdotool getwindowgeometry "$board" | sed -n "s/.*Geometry: //p"), $(($(date +%s) - START)) s after ./run started"
        kill "$pid"
        for j in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
        kill -9 "$pid" 2>/dev/null || true
        wait "$run" || true
        exit 0
      fi
      chooser=$(windows "$pid" | awk "\$2 == 318 {print \$1; exit}")
      # Its timed-working button (BitBtn3) is at 24..150 x 70..106; clicked
      # again every 3 s in case the first click came before the window took it.
      if [ -n "$chooser" ] && [ $((i - clicked)) -ge 6 ]; then
        [ "$clicked" -ge 0 ] || echo "run-demo-check: mode chooser shown, $(($(date +%s) - START)) s after ./run started"
        xdotool mousemove --window "$chooser" 80 88 click 1
        clicked=$i
      fi
    fi
    sleep 0.5
  done
  failed "no board within 15 minutes"'
