#!/usr/bin/env bash
# Runs a command beside real SMB stations: a network namespace of its own (no
# packet leaves it), one smbd per station on its own loopback address, names
# in the namespace's hosts file. Stops everything it started and removes the
# namespace however the command ends.
#
# harness.sh [--live N] [--dead N] [--refused N] [--dropping N] [--slow N]
#            [--tarpit PROGRAM] [--slowproxy PROGRAM] [--accounts] -- COMMAND [ARG...]
#
# --accounts: every share "C" is the one quendrix-setup makes, with its file
# modes, each for its own account and no guest (map to guest = never, no
# other share): the server's lets in the stations' account, each station's
# the server's account. Without it "C" takes guests as root.
#
# The command sees, besides its own environment:
#   QUENDRIX_SMB_ROOT     folder holding <NAME>/C, the drive C: each station shares
#   QUENDRIX_SMB_LIVE     names of the live stations (PC1 PC2 ...)
#   QUENDRIX_SMB_DEAD     stations that accept a connection and never answer
#   QUENDRIX_SMB_REFUSED  stations with nothing listening
#   QUENDRIX_SMB_DROPPING stations whose packets vanish (no answer to a connection attempt)
#   QUENDRIX_SMB_SLOW     live stations reached through a proxy that holds each chunk the
#                         client sends for the milliseconds in $QUENDRIX_SMB_SLOW_HOLD_DIR/NAME
#                         (written by the test at any time; empty: no hold)
#   QUENDRIX_SMB_SERVER   the server computer, sharing its installation tree
#   QUENDRIX_SMB_PIDS     NAME=pid of each smbd
#   QUENDRIX_SMB_TEST_CREDENTIALS  a credentials file (mode 600) of the user
#                         allowed on the shares "U"; "C" takes guests, "R" is read-only
#   With --accounts, instead of the shares "R" and "U":
#   QUENDRIX_SMB_SERVER_CREDENTIALS   the server's account (what the counter logs on with)
#   QUENDRIX_SMB_STATION_CREDENTIALS  the stations' account (what ServerPicker logs on with)
#   QUENDRIX_SMB_ACCOUNTS  "SERVER_ACCOUNT STATION_ACCOUNT CAFE_USER KIOSK_USER": the two SMB
#                         accounts, the user owning the server's tree, the one owning the
#                         stations' client folders (users of the namespace only)
# Needs root and samba; uses $QUENDRIX_TEST_TOOLS_DIR/quendrix-setup.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"

live=3 dead=1 refused=1 dropping=0 slow=0 tarpit="" slowproxy="" accounts=0
while [ $# -gt 0 ]; do
  case "$1" in
    --live) live=$2; shift 2 ;;
    --dead) dead=$2; shift 2 ;;
    --refused) refused=$2; shift 2 ;;
    --dropping) dropping=$2; shift 2 ;;
    --slow) slow=$2; shift 2 ;;
    --tarpit) tarpit=$2; shift 2 ;;
    --slowproxy) slowproxy=$2; shift 2 ;;
    --accounts) accounts=1; shift ;;
    --) shift; break ;;
    *) echo "harness.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "harness.sh: no command" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ] || ! command -v smbd >/dev/null; then
  echo "harness.sh: skipped, needs root and samba (smbd)" >&2
  exit 77
fi
setup="${QUENDRIX_TEST_TOOLS_DIR:?}/quendrix-setup"
[ -n "$tarpit" ] || [ "$dead" -eq 0 ] || { echo "harness.sh: --dead needs --tarpit" >&2; exit 2; }
[ -n "$slowproxy" ] || [ "$slow" -eq 0 ] || { echo "harness.sh: --slow needs --slowproxy" >&2; exit 2; }

ns="quendrix-smb-$$"
work=$(mktemp -d /tmp/quendrix-smb-harness-XXXXXX)
root="$work/root"
mkdir -p "$root"
user=qxsmbuser
password='pass wörd ü é'
# --accounts: the server's and the stations' SMB accounts, the café's user
# that owns the server's tree and runs its programs, the customers' account.
serveraccount=qxserver serverpassword='counter pässword'
stationaccount=qxstation stationpassword='station pässword'
cafeuser=qxcafe kioskuser=qxkiosk

cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  if ip netns list 2>/dev/null | grep -qw "$ns"; then
    # Every process in the namespace is one this script started (smbd, the
    # helpers smbd spawns, the tarpits): stop them by pid, then force.
    local pids
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    [ -z "$pids" ] || kill -TERM $pids 2>/dev/null || true
    for _ in $(seq 50); do
      pids=$(ip netns pids "$ns" 2>/dev/null || true)
      [ -z "$pids" ] && break
      sleep 0.1
    done
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  fi
  rm -rf "/etc/netns/$ns" "$work"
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

ip netns add "$ns"
inns() { ip netns exec "$ns" "$@"; }
inns ip link set lo up

# The namespace's own hosts, passwd and group files (ip netns exec mounts
# them over /etc): names for the stations and a user for the shares "U",
# without touching the machine's files.
mkdir -p "/etc/netns/$ns"
{
  echo "127.0.0.1 localhost"
} >"/etc/netns/$ns/hosts"
cp /etc/passwd "/etc/netns/$ns/passwd"
cp /etc/group "/etc/netns/$ns/group"
add_user() { # name id
  grep -q "^$1:" /etc/passwd || echo "$1:x:$2:$2::/nonexistent:/usr/sbin/nologin" >>"/etc/netns/$ns/passwd"
  grep -q "^$1:" /etc/group || echo "$1:x:$2:" >>"/etc/netns/$ns/group"
}
add_user "$user" 64242
if [ "$accounts" -eq 1 ]; then
  add_user "$serveraccount" 64243
  add_user "$stationaccount" 64244
  add_user "$cafeuser" 64245
  add_user "$kioskuser" 64246
  # The accounts' smbd must reach the trees.
  chmod 755 "$work" "$root"
fi

next=2
smbpids=() waits=()
declare -A addrs

add_address() { # key: the next loopback address, named in no hosts line
  local addr="127.0.0.$next"
  next=$((next + 1))
  inns ip addr add "$addr/32" dev lo
  addrs[$1]=$addr
}

add_host() { # name: gives it the next loopback address
  add_address "$1"
  echo "${addrs[$1]} $1" >>"/etc/netns/$ns/hosts"
}

start_smbd() { # name address
  local name=$1 addr=$2 d="$work/smbd/$1" guests="Bad User"
  mkdir -p "$d"/{pid,lock,state,cache,private,ncalrpc,binddns}
  [ "$accounts" -eq 0 ] || guests=never
  cat >"$d/smb.conf" <<CONF
[global]
  interfaces = $addr/32
  bind interfaces only = yes
  smb ports = 445
  disable netbios = yes
  server role = standalone server
  server min protocol = SMB2_02
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  map to guest = $guests
  pid directory = $d/pid
  lock directory = $d/lock
  state directory = $d/state
  cache directory = $d/cache
  private dir = $d/private
  ncalrpc dir = $d/ncalrpc
  binddns dir = $d/binddns
  passdb backend = tdbsam:$d/private/passdb.tdb
  log file = $d/log
  log level = 0
CONF
  if [ "$accounts" -eq 1 ]; then
    # The section quendrix-setup wrote beside the tree, and both accounts
    # known to every smbd: the section alone decides who gets in.
    cat "$work/share-$name.conf" >>"$d/smb.conf"
    add_password "$d" "$serveraccount" "$serverpassword"
    add_password "$d" "$stationaccount" "$stationpassword"
  else
    cat >>"$d/smb.conf" <<CONF
[C]
  path = $root/$name/C
  read only = no
  guest ok = yes
  force user = root
[R]
  path = $root/$name/C
  read only = yes
  guest ok = yes
  force user = root
[U]
  path = $root/$name/C
  read only = no
  guest ok = no
  valid users = $user
  force user = root
CONF
    add_password "$d" "$user" "$password"
  fi
  # A session of its own: on its way out smbd signals its whole process group.
  setsid ip netns exec "$ns" smbd --foreground --no-process-group -s "$d/smb.conf" \
    </dev/null >>"$d/out" 2>&1 &
  smbpids+=("$name=$!")
  waits+=("$addr=$!")
}

add_password() { # smbd-folder user password
  printf '%s\n%s\n' "$3" "$3" | inns smbpasswd -c "$1/smb.conf" -s -a "$2" >/dev/null
}

# --accounts: owners and modes of a tree, and its section, from quendrix-setup.
share_station() { # name
  [ "$accounts" -eq 1 ] || return 0
  inns "$setup" station-share --drive-c "$root/$1/C" --station-user "$kioskuser" \
    --account "$serveraccount" --write "$work/share-$1.conf"
}

wait_listening() { # address pid
  for _ in $(seq 100); do
    inns ss -Hltn "src $1 and sport = :445" 2>/dev/null | grep -q . && return 0
    kill -0 "$2" 2>/dev/null || { echo "harness.sh: the listener on $1 ended" >&2; return 1; }
    sleep 0.1
  done
  echo "harness.sh: nothing listens on $1:445" >&2
  return 1
}

livenames=() deadnames=() refusednames=()
server=QSERVER
"$setup" server --drive-c "$root/$server/C" >/dev/null
if [ "$accounts" -eq 1 ]; then
  inns "$setup" server-share --drive-c "$root/$server/C" --server-user "$cafeuser" \
    --account "$stationaccount" --write "$work/share-$server.conf"
fi
add_host "$server"
for i in $(seq "$live"); do
  livenames+=("PC$i")
  add_host "PC$i"
done
[ "$live" -eq 0 ] || "$setup" station --net-root "$root" "${livenames[@]}"
for name in "${livenames[@]}"; do
  share_station "$name"
done
for name in "$server" "${livenames[@]}"; do
  start_smbd "$name" "${addrs[$name]}"
done
# Slow stations: their smbd on an address of its own, their name on a proxy's.
slownames=()
mkdir -p "$work/slow"
for i in $(seq "$slow"); do
  name="PCSLOW$i"
  slownames+=("$name")
  add_address "$name-smbd"
  add_host "$name"
  : >"$work/slow/$name"
  "$setup" station --net-root "$root" "$name"
  share_station "$name"
  start_smbd "$name" "${addrs[$name-smbd]}"
  setsid ip netns exec "$ns" "$slowproxy" "${addrs[$name]}" 445 "${addrs[$name-smbd]}" 445 \
    "$work/slow/$name" </dev/null &
  waits+=("${addrs[$name]}=$!")
done
for i in $(seq "$dead"); do
  deadnames+=("PCDEAD$i")
  add_host "PCDEAD$i"
  setsid ip netns exec "$ns" "$tarpit" "${addrs[PCDEAD$i]}" 445 </dev/null &
  waits+=("${addrs[PCDEAD$i]}=$!")
done
for i in $(seq "$refused"); do
  refusednames+=("PCOFF$i")
  add_host "PCOFF$i"
done
# Dropping stations sit behind a virtual cable whose far end takes no frame
# addressed to them: a connection attempt is never answered.
droppingnames=()
if [ "$dropping" -gt 0 ]; then
  inns ip link add qxdrop0 type veth peer name qxdrop1
  inns ip link set qxdrop0 up
  inns ip link set qxdrop1 up
  inns ip addr add 10.99.0.1/24 dev qxdrop0
  for i in $(seq "$dropping"); do
    droppingnames+=("PCDROP$i")
    inns ip neigh add "10.99.0.$((i + 1))" lladdr "02:00:00:00:00:$(printf %02x "$i")" \
      dev qxdrop0 nud permanent
    echo "10.99.0.$((i + 1)) PCDROP$i" >>"/etc/netns/$ns/hosts"
  done
fi
for entry in "${waits[@]}"; do
  wait_listening "${entry%%=*}" "${entry#*=}"
done

credentials() { # file user password
  printf 'username=%s\npassword=%s\n' "$2" "$3" >"$1"
  chmod 600 "$1"
}
credentials "$work/credentials" "$user" "$password"
credentials "$work/server-credentials" "$serveraccount" "$serverpassword"
credentials "$work/station-credentials" "$stationaccount" "$stationpassword"
accountnames=""
[ "$accounts" -eq 0 ] || accountnames="$serveraccount $stationaccount $cafeuser $kioskuser"

set +e
inns env -u QUENDRIX_NET_ROOT \
  QUENDRIX_SMB_ROOT="$root" \
  QUENDRIX_SMB_LIVE="${livenames[*]}" \
  QUENDRIX_SMB_DEAD="${deadnames[*]}" \
  QUENDRIX_SMB_REFUSED="${refusednames[*]}" \
  QUENDRIX_SMB_DROPPING="${droppingnames[*]}" \
  QUENDRIX_SMB_SLOW="${slownames[*]}" \
  QUENDRIX_SMB_SLOW_HOLD_DIR="$work/slow" \
  QUENDRIX_SMB_SERVER="$server" \
  QUENDRIX_SMB_PIDS="${smbpids[*]}" \
  QUENDRIX_SMB_TEST_CREDENTIALS="$work/credentials" \
  QUENDRIX_SMB_SERVER_CREDENTIALS="$work/server-credentials" \
  QUENDRIX_SMB_STATION_CREDENTIALS="$work/station-credentials" \
  QUENDRIX_SMB_ACCOUNTS="$accountnames" \
  "$@"
rc=$?
set -e
exit $rc
