#!/usr/bin/env bash
# Makes (once) the Debian 12 root the real-stack test boots, and prints the path of its
# tarball: systemd as PID 1 with logind, dbus and polkitd, LightDM with its GTK greeter on
# Xvfb, openbox as the customer's desktop, cron and at, Samba, pamtester (a login through a
# display manager's PAM service, answering its questions from standard input), and every
# package the given .debs depend on, so that installing them later needs no network (the
# container has none).
#
#   make-root.sh CACHE [DEB...]
#
# The tarball is named after what it holds: another package list makes another one; older
# ones are removed. Downloads go through the clean room's .deb cache when it is there.
set -euo pipefail
cache=$1
shift
mkdir -p "$cache"

packages=(systemd systemd-sysv dbus polkitd pkexec libpam-systemd libpam-runtime
          lightdm lightdm-gtk-greeter xvfb xauth openbox cron at samba
          procps iproute2 psmisc dbus-user-session pamtester)
# What the project's packages need, first choice of each alternative, without themselves.
for deb in "$@"; do
  dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' |
    grep -v -e '^$' -e '^quendrix-' || true
done > "$cache/.deps"
mapfile -t needed < <(sort -u "$cache/.deps")
rm -f "$cache/.deps"
list=$(printf '%s\n' "${packages[@]}" "${needed[@]}" | sort -u)
# The recipe's own version in the name too, for changes below that the list does not show.
key=$( (echo recipe-1; echo "$list") | sha256sum | cut -c1-16)
tarball=$cache/bookworm-realstack-$key.tar
if [ ! -s "$tarball" ]; then
  sources=$(ls /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1 || true)
  [ -n "$sources" ] || sources=/etc/apt/sources.list
  archives=/var/cache/apt/archives
  echo "make-root: making the root once (from $sources): $(echo "$list" | tr '\n' ' ')" >&2
  # Debian's own policy for a root made to boot elsewhere: no service started while installing.
  mmdebstrap --quiet --variant=minbase --include="$(echo "$list" | paste -sd,)" \
    --skip=download/empty \
    --setup-hook="mkdir -p \"\$1\"$archives && find $archives -maxdepth 1 -name '*.deb' -exec cp -t \"\$1\"$archives {} +" \
    --customize-hook="find \"\$1\"$archives -maxdepth 1 -name '*.deb' -exec cp -n -t $archives {} + || true" \
    --customize-hook="rm -f \"\$1\"$archives/*.deb" \
    bookworm "$cache/part.tar" "$sources" >&2
  rm -f "$cache"/bookworm-realstack-*.tar
  mv "$cache/part.tar" "$tarball"
fi
echo "$tarball"
