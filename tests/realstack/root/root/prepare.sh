#!/bin/sh
# Run in the unpacked root before it boots: the accounts, and LightDM kept from starting at
# boot (it starts once the packages and the set-up are in place).
set -e
useradd --create-home --shell /bin/bash kiosk
useradd --create-home --shell /bin/bash manager
# The other account logs in with its password: the PAM stack still asks the password modules
# for every account but the customers'.
echo 'manager:manager-password' | chpasswd
rm -f /etc/systemd/system/display-manager.service
# No Samba daemons at boot: the test writes the command file as the share would, and nmbd
# would wait for a network the container does not have. smbd is only not started: the set-up
# reloads or starts it after changing its share, as on a station, and it serves loopback only.
for unit in nmbd samba-ad-dc; do ln -sf /dev/null /etc/systemd/system/$unit.service; done
rm -f /etc/systemd/system/multi-user.target.wants/smbd.service
# The fixture's PAM profile (no virtual terminal in a container).
pam-auth-update --package
# Names resolved without a network.
echo quendrix-station > /etc/hostname
printf '127.0.0.1 localhost\n127.0.1.1 quendrix-station\n' > /etc/hosts
