#!/usr/bin/env bash
# Runs a command in a fresh clone of this project inside a bare Debian 12 system: the proof that
# the project's own scripts install everything it needs, whatever this machine already has.
#
#   tools/clean-room.sh [COMMAND...]          default: ./test
#
# The clone is of the committed HEAD of the repository this script stands in (in CI: main);
# uncommitted changes are not there. The base system (mmdebstrap --variant=minbase, from this
# machine's own apt sources, with git) is made once and kept as a tarball; every run unpacks
# a new copy and throws it away afterwards. Needs root (chroot, mounts).
#
# Settings (environment):
#   CLEAN_ROOM_CACHE  where the base tarball, the downloaded .debs and the real-stack test's
#                     root are kept (default /var/tmp/quendrix-clean-room); the .debs only save
#                     downloads, a package still has to be named by the project to be installed
#   CLEAN_ROOM_IN     a folder shown read-only at /in inside (packages to install, say)
#   CLEAN_ROOM_OUT    a folder shown writable at /out inside (to take packages out, say)
#   CLEAN_ROOM_KEEP   1: leave the root in place for a look afterwards (its path is printed)
#   CLEAN_ROOM_FRESH  1: make the base tarball again
# Exit status: the command's; 125 when the clean room itself could not be made.
set -euo pipefail

project=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
[ $# -gt 0 ] || set -- ./test
[ "$(id -u)" -eq 0 ] || { echo "clean-room: needs root (chroot and mounts)" >&2; exit 125; }

cache=${CLEAN_ROOM_CACHE:-/var/tmp/quendrix-clean-room}
base=$cache/bookworm-minbase.tar
mkdir -p "$cache/archives/partial"

if [ ! -s "$base" ] || [ "${CLEAN_ROOM_FRESH:-0}" = 1 ]; then
  if ! command -v mmdebstrap >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
  fi
  # This machine's own sources, so the clean room reaches the same mirror it does.
  sources=$(ls /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1 || true)
  [ -n "$sources" ] || sources=/etc/apt/sources.list
  echo "clean-room: making the base system (minbase + git, from $sources)" >&2
  mmdebstrap --quiet --variant=minbase --include=git,ca-certificates bookworm "$cache/part.tar" "$sources" ||
    { echo "clean-room: mmdebstrap failed" >&2; exit 125; }
  mv "$cache/part.tar" "$base"
fi

root=$(mktemp -d "$cache/root.XXXXXX")
mounted_below_root() { findmnt -rn -o TARGET | grep -F "$root" || true; }
cleanup() {
  # Anything still running in there (smbd, Xvfb, a bus) would keep the mounts busy.
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null || true
  done
  umount -R -l "$root" 2>/dev/null || true
  if [ "${CLEAN_ROOM_KEEP:-0}" = 1 ]; then
    echo "clean-room: kept $root" >&2
  elif [ -z "$(mounted_below_root)" ]; then
    rm -rf --one-file-system "$root"
  else
    # Never delete through a mount that is still there (the .deb cache is one).
    echo "clean-room: left $root, still mounted: $(mounted_below_root | tr '\n' ' ')" >&2
  fi
}
trap cleanup EXIT
# Stopped from outside: still unmount and remove (bash skips the EXIT trap on a fatal signal).
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

tar -C "$root" -xf "$base"
# The root is a mount point of its own, as on a real machine: `ip netns exec` remounts it.
mount --bind "$root" "$root"
mount --make-private "$root"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"
mount --bind /dev "$root/dev"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" 2>/dev/null || mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs tmpfs "$root/dev/shm"
mount -t tmpfs tmpfs "$root/run"
mount -t tmpfs -o size=8g tmpfs "$root/tmp"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
# The real-stack test's booted root, made once and kept like the base system.
mkdir -p "$cache/realstack" "$root/var/tmp/quendrix-realstack"
mount --bind "$cache/realstack" "$root/var/tmp/quendrix-realstack"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
if [ -n "${CLEAN_ROOM_IN:-}" ]; then
  mkdir -p "$root/in"
  mount --bind "$CLEAN_ROOM_IN" "$root/in"
  mount -o remount,bind,ro "$root/in"
fi
if [ -n "${CLEAN_ROOM_OUT:-}" ]; then
  mkdir -p "$root/out" "$CLEAN_ROOM_OUT"
  mount --bind "$CLEAN_ROOM_OUT" "$root/out"
fi

git clone -q --no-local "$project" "$root/project"
git -C "$root/project" checkout -q --detach "$(git -C "$project" rev-parse HEAD)"

echo "clean-room: '$*' in a clone of $(git -C "$project" rev-parse --short HEAD) on a bare Debian 12" >&2
start=$(date +%s)
status=0
# In the background, so a signal to this script is handled at once, not when the command ends.
chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 CI=${CI:-} \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c 'cd /project && "$@"' clean-room "$@" &
wait $! || status=$?
echo "clean-room: '$*' exited $status after $(($(date +%s) - start)) s" >&2
exit "$status"
