#!/bin/sh
# Run inside the booted container: the project's packages installed with apt (their
# dependencies are in the root already: the container has no network), then the station's
# set-up, then the display manager.
set -e
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    /root/debs/*.deb
# The station's set-up: the one command, as the README says. No counter is reachable from the
# container, so it is not registered with one.
printf 'server-password\n' > /root/smb-password
chmod 600 /root/smb-password
# Its last step, the register with the counter, fails here; --check then shows every other
# item in place.
quendrix-setup station --server counter --kiosk-user kiosk --smb-password-file /root/smb-password ||
    true
quendrix-setup station --check > /root/setup-check.txt 2>&1 || true
if grep -v 'registered with the counter' /root/setup-check.txt | grep '^not ok'; then
    exit 1
fi

# The session program from the customer's autostart, in the skeleton every fresh home is
# made from.
install -D -m 644 /usr/share/applications/quendrix-station.desktop \
    /etc/quendrix/station-skel/.config/autostart/quendrix-station.desktop
systemctl is-active --quiet quendrix-stationd
systemctl start lightdm
