#!/bin/sh
# Run inside the booted container: the project's packages installed with apt (their
# dependencies are in the root already: the container has no network), then the station's
# set-up, then the display manager.
set -e
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    /root/debs/*.deb
# The counter this station registers with: an installation tree made by the set-up's counter
# mode, reached as a station reaches the counter's share "C" mounted by its administrator
# (CIFS): \\counter\C\X is /srv/quendrix-net/counter/C/X.
quendrix-setup server --drive-c /srv/quendrix-net/counter/C
# The station's set-up: the one command, as the README says, registering through that tree.
printf 'server-password\n' > /root/smb-password
chmod 600 /root/smb-password
quendrix-setup station --server counter --kiosk-user kiosk --smb-password-file /root/smb-password \
    --net-root /srv/quendrix-net
# Every item ok, or the set-up is not what a station has: --check exits 1 then.
if ! quendrix-setup station --check > /root/setup-check.txt 2>&1; then
    cat /root/setup-check.txt
    exit 1
fi

# The session program from the customer's autostart, in the skeleton every fresh home is
# made from.
install -D -m 644 /usr/share/applications/quendrix-station.desktop \
    /etc/quendrix/station-skel/.config/autostart/quendrix-station.desktop
systemctl is-active --quiet quendrix-stationd
systemctl start lightdm
