#!/usr/bin/env python3
"""Seconds a time block loses across a SIGKILL of the server and a restart,
on the demo café (PC1 to PC4, station simulators for PC1 to PC3).

    bench/journal/kill_figure.py BUILD [SECONDS_DOWN]

A server opens 15-minute blocks on PC1 and PC2 (journal_kill_child: the
server program pressing the open buttons itself), runs a few seconds, is
killed with SIGKILL, stays down SECONDS_DOWN real seconds (default 30) and
QuendrixServer is started again. The new copy's ticks are read from the
stations' command files and set against the time left that the journal of
the killed copy vouched for, less the wall-clock time since its last tick:
the difference is the time the customer lost (positive) or was given
(negative). Prints one figure per observed tick.
"""
import datetime
import os
import signal
import subprocess
import sys
import tempfile
import time

build = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else "build")
down = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
root = tempfile.mkdtemp(prefix="quendrix-kill-")
demo = os.path.join(root, "demo")
drive_c = os.path.join(demo, "server")
net = os.path.join(demo, "net")
server_folder = os.path.join(drive_c, "Program Files/Vorlandix/QuendrixServer")
journal = os.path.join(server_folder, "commandServer/RunningBlocks.inf")

subprocess.run([f"{build}/tools/quendrix-setup", "server", "--drive-c", drive_c,
                "PC1", "PC2", "PC3", "PC4"], check=True, stdout=subprocess.DEVNULL)
subprocess.run([f"{build}/tools/quendrix-setup", "station", "--net-root", net,
                "PC1", "PC2", "PC3"], check=True, stdout=subprocess.DEVNULL)
env = dict(os.environ, QUENDRIX_DRIVE_C=drive_c, QUENDRIX_NET_ROOT=net,
           QT_QPA_PLATFORM="offscreen")
env.pop("QUENDRIX_TEST_CLOCK_OFFSET_MS", None)
sims = [subprocess.Popen([f"{build}/tools/quendrix-station-sim", "--net-root", net, pc],
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for pc in ("PC1", "PC2", "PC3")]


def command_lines(pc):
    path = os.path.join(net, pc, "C/Program Files/Vorlandix/QuendrixNet/command/command.inf")
    try:
        with open(path, "rb") as f:
            return f.read().decode("cp1256").split("\r\n")
    except OSError:
        return []


def ticks_left(pc):
    lines = command_lines(pc)
    try:
        return 60 * int(lines[7]) + int(lines[6]) + 1
    except (IndexError, ValueError):
        return None


def read_journal():
    blocks = {}
    with open(journal, "rb") as f:
        for line in f.read().decode("cp1256").split("\r\n"):
            fields = line.split("\t")
            if fields[0] == "block":
                at = datetime.datetime.strptime(fields[6], "%Y-%m-%dT%H:%M:%S.%fZ")
                at = at.replace(tzinfo=datetime.timezone.utc).timestamp()
                blocks[fields[7]] = (60 * int(fields[3]) + int(fields[4]) + 1, at)
    return blocks


try:
    first = subprocess.Popen([f"{build}/tests/control/journal_kill_child",
                              "--open", "0", "--open", "1"], cwd=server_folder, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 30
    while not all((ticks_left(pc) or 0) > 800 for pc in ("PC1", "PC2")):
        if time.time() > deadline:
            sys.exit("the first server published no tick")
        time.sleep(0.05)
    time.sleep(4.3)  # somewhere inside a second, not on a tick
    first.send_signal(signal.SIGKILL)
    first.wait()
    killed = time.time()
    vouched = read_journal()
    at_kill = {pc: ticks_left(pc) for pc in ("PC1", "PC2")}
    time.sleep(down)
    second = subprocess.Popen([f"{build}/server/QuendrixServer"], cwd=server_folder, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started = time.time()
    seen = {pc: at_kill[pc] for pc in ("PC1", "PC2")}
    figures = []
    while time.time() < started + 6:
        for pc in ("PC1", "PC2"):
            left = ticks_left(pc)
            if left is not None and left != seen[pc]:
                now = time.time()
                vouched_left, at = vouched[pc]
                expected = vouched_left - int(now - at)
                # How far after the old copy's rhythm (its last tick + whole
                # seconds) the new copy's tick reached the station's file.
                late = (now - at) - round(now - at)
                figures.append((pc, now - started, left, expected, expected - left, late))
                seen[pc] = left
        time.sleep(0.01)
    second.send_signal(signal.SIGKILL)
    second.wait()
    flags = {pc: command_lines(pc)[5] for pc in ("PC1", "PC2")}
finally:
    for s in sims:
        s.kill()

print(f"down {started - killed:.2f} s (SIGKILL to restart), "
      f"open flags after: {flags}")
for pc, t, left, expected, lost, late in figures:
    print(f"{pc}: tick seen {t:5.2f} s after restart: {left} ticks left, "
          f"{expected} had no server stopped -> {lost:+d} s lost; "
          f"{late * 1000:+.0f} ms from the old rhythm")
losses = [f[4] for f in figures]
if losses:
    print(f"seconds lost per block across the kill: min {min(losses):+d}, max {max(losses):+d}")
