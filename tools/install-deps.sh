#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need; only
# what is missing, through sudo when not root. Usage: install-deps.sh [extra...]
set -euo pipefail
# libqt6opengl6-dev: Qt Charts' CMake files need Qt's OpenGL ones, which
# qt6-base-dev only recommends; libsqlite3-dev: the ledger benchmarks compare
# against bare SQLite. samba gives the tests real SMB stations (smbd, smbpasswd); iproute2 the
# network namespace they run in; dbus-daemon a private bus for the station
# service's logind stand-in (the demo's and the tests'); xdotool clicks the real Card program; dpkg-dev,
# file and desktop-file-utils the package test; procps (pgrep) the demo script,
# which waits for every copy of the server before it stops the stations. bench/fuzz/run.sh passes clang-14,
# libfuzzer-14-dev and libclang-rt-14-dev as extras: ./test does not need them.
# qt6-tools-dev gives CMake qt_add_translations, qt6-l10n-tools the lupdate and
# lrelease it runs; qt6-translations-l10n Qt's own texts (qtbase_ar.qm) for
# the Arabic windows' buttons and dialogs. libqt6sql6-psql: Qt's PostgreSQL
# driver, the link to head office. libpam0g-dev: the station's PAM module and
# its test (pam_start_confdir loads it from a private PAM folder);
# libsystemd-dev: sd_notify, the station service's readiness and watchdog.
# ./test adds postgresql (a real cluster of the tests' own, initdb and
# pg_ctl); ./run does not need a database server.
# qt6-httpserver-dev (with qt6-websockets-dev, which its CMake files need
# but the package does not pull in) and libsodium-dev: the owner's web service (quendrix-web)
# and its Argon2id password hashes. ./test adds chromium, chromium-driver and
# python3-selenium (the web test that logs in from a real browser), and
# openssl (the same test's throwaway certificate for HTTPS); ./run does not
# need them. bench/web/run.sh passes wrk as an extra.
# ./test adds mmdebstrap and systemd-container: the real-stack test makes a Debian 12 root
# and boots it with systemd-nspawn (systemd as its PID 1, logind, LightDM).
packages=(cmake g++ make pkg-config qt6-base-dev libqt6opengl6-dev qt6-charts-dev libqt6sql6-sqlite
          qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
          libsqlite3-dev libqt6sql6-psql fonts-noto-core
          libsmbclient-dev poppler-utils xvfb xauth xdotool samba iproute2 dbus-daemon
          dpkg-dev file desktop-file-utils procps libpam0g-dev libsystemd-dev
          qt6-httpserver-dev qt6-websockets-dev libsodium-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
# Installing samba must not start the machine's own smbd and nmbd (nmbd would
# broadcast on the real network): a policy-rc.d that forbids every start
# for the time of the install; the machine's own one, if any, comes back after.
policy=/usr/sbin/policy-rc.d
saved=""
if [ -e "$policy" ]; then
  saved=$(mktemp)
  $sudo cp -p "$policy" "$saved"
fi
restore_policy() {
  if [ -n "$saved" ]; then
    $sudo cp -p "$saved" "$policy"
    rm -f "$saved"
  else
    $sudo rm -f "$policy"
  fi
}
trap restore_policy EXIT
printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
$sudo chmod 755 "$policy"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
