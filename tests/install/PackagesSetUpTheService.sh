#!/usr/bin/env bash
# The three Debian packages installed as an administrator installs them, into a throwaway
# root: an overlay over this machine's own root (every write lands in WORK), entered with
# chroot in namespaces of its own (mounts, processes and a network with only its loopback),
# so that the maintainer scripts' users, files and services never touch the machine's own.
# Checks the set-up the packages make, starts vqserverd from the installed files as the unit
# would, logs in over TLS with the installed certificate (with vqhost, and with the minimal
# host built against the installed development package), upgrades to the build repackaged as
# a later version keeping a changed configuration (pointed at a private PostgreSQL cluster
# that asks every connection for its password), and purges leaving nothing behind.
# Usage: PackagesSetUpTheService.sh BUILD SOURCE WORK          (as root; 77 when it cannot run)
set -euo pipefail

fail() { echo "FAILED: $*" >&2; exit 1; }

if [ "${1:-}" != --inside ]; then
  build="$(cd "$1" && pwd)"; source="$(cd "$2" && pwd)"; work="$3"
  [ "$(id -u)" = 0 ] || { echo "skipped: installing packages into a throwaway root needs root"; exit 77; }
  rm -rf "$work"; mkdir -p "$work"/{debs,upgrade,upper,overlay-work,root}
  work="$(cd "$work" && pwd)"
  version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/debs" >"$work/cpack.log"
  # The same build as the next version: what an upgrade installs.
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/upgrade" -R "$version.1" >>"$work/cpack.log"
  rm -rf "$work"/debs/_CPack_Packages "$work"/upgrade/_CPack_Packages
  cp -r "$source/examples/minimal-host" "$work/"
  exec unshare --mount --pid --net --fork --kill-child -- "$0" --inside "$work" "$version"
fi

work="$2"; version="$3"; root="$work/root"; arch="$(dpkg --print-architecture)"
mount --make-rprivate /
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/overlay-work" "$root"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
# No service manager runs here: /run holds nothing of the machine's.
mount -t tmpfs tmpfs "$root/run"
mount -t tmpfs tmpfs "$root/tmp"
ip link set lo up
mkdir -p "$root/setup-test"
cp -r "$work/debs" "$work/upgrade" "$work/minimal-host" "$root/setup-test/"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"; }
mode_of() { in_root stat -c '%a %U:%G' "$1"; }
expect_mode() { [ "$(mode_of "$1")" = "$2" ] || fail "$1 is $(mode_of "$1"), not $2"; }
setting() { in_root sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" /etc/vqserverd/vqserverd.conf | tail -n 1; }
unit_line() { in_root sed -n "s/^$1=//p" /usr/lib/systemd/system/vqserverd.service; }

in_root dpkg -i /setup-test/debs/vqquorvantelix_"${version}_$arch".deb /setup-test/debs/vqquorvantelix-dev_"${version}_$arch".deb \
  /setup-test/debs/vqquorvantelix-tools_"${version}_$arch".deb >"$work/install.log" 2>&1 \
  || fail "dpkg -i: $(cat "$work/install.log")"

# The set-up: the service user, its state folder and database, the configuration and the
# certificate readable by the service's group only, the service enabled but not started.
passwd_entry="$(in_root getent passwd vqserverd)" || fail "no user vqserverd"
[[ "$passwd_entry" == *:/var/lib/vqserverd:/usr/sbin/nologin ]] || fail "vqserverd is $passwd_entry"
[ "$(in_root id -u vqserverd)" -lt 1000 ] || fail "vqserverd is no system user"
expect_mode /var/lib/vqserverd "750 vqserverd:vqserverd"
expect_mode /etc/vqserverd/vqserverd.conf "640 root:vqserverd"
expect_mode /etc/vqserverd/tls/server.key "640 root:vqserverd"
expect_mode /etc/vqserverd/tls/ca.pem "644 root:root"
[ ! -e "$root/etc/vqserverd/tls/ca.key" ] || fail "the authority's key was kept"
machine="$(in_root hostname --fqdn 2>/dev/null || true)"
names="$(in_root openssl x509 -in /etc/vqserverd/tls/server.pem -noout -ext subjectAltName)"
[[ -z "$machine" || "$names" == *"DNS:$machine"* ]] || fail "the certificate does not name $machine: $names"
database="$(setting database)"
[[ "$database" == /var/lib/vqserverd/* ]] || fail "the configuration's database is $database"
expect_mode "$database" "640 vqserverd:vqserverd"
[ "$(setting listen)" = 127.0.0.1:50051 ] || fail "the service listens on $(setting listen)"
in_root dpkg-query -W -f='${Conffiles}\n' vqquorvantelix-tools | grep -q ' /etc/vqserverd/vqserverd.conf ' \
  || fail "vqserverd.conf is no conffile"
[ -L "$root/etc/systemd/system/multi-user.target.wants/vqserverd.service" ] || fail "the service is not enabled"
! in_root pgrep -x vqserverd >/dev/null || fail "vqserverd was started where no service manager runs"
in_root man -w vqserverd >/dev/null || fail "no manual page of vqserverd"
verified="$(in_root systemd-analyze verify --man=no vqserverd.service 2>&1)" && [ -z "$verified" ] \
  || fail "the unit does not verify: $verified"

# The administrator's first login, made as the service user as the guide says.
password="password-of-admin"
printf '%s\n' "$password" | in_root runuser -u vqserverd -- vqserver user add "$database" 1 管理员 --login admin --admin \
  >/dev/null || fail "vqserver user add as vqserverd"

# vqserverd as its unit starts it: the unit's user, environment, core limit and command.
start_service() {
  local user command
  user="$(unit_line User)"; command="$(unit_line ExecStart)"
  local -a environment
  mapfile -t environment < <(unit_line Environment)
  [ "$(unit_line LimitCORE)" = 0 ] || fail "the unit allows core dumps"
  chroot "$root" env -i PATH=/usr/bin:/bin "${environment[@]}" sh -c \
    "ulimit -c 0; umask 027; exec setpriv --reuid=$user --regid=$user --init-groups --no-new-privs $command" \
    >"$work/service.log" 2>&1 &
  service_pid=$!
  # Until it says it serves (or dies); the bound is one only a hang reaches.
  local deadline=$((SECONDS + 120))
  until grep -q 'serving' "$work/service.log"; do
    kill -0 "$service_pid" 2>/dev/null || fail "vqserverd stopped: $(cat "$work/service.log")"
    [ $SECONDS -lt $deadline ] || fail "vqserverd did not start: $(cat "$work/service.log")"
    sleep 0.1
  done
  [ "$(in_root ps -o user= -p "$(in_root pgrep -x vqserverd)")" = vqserverd ] || fail "vqserverd does not run as vqserverd"
}
stop_service() {
  kill -TERM "$service_pid"
  wait "$service_pid" || fail "vqserverd did not stop cleanly: $(cat "$work/service.log")"
}
# A host logs in over TLS, trusting the authority given: answers vqhost's exit code, its
# output in WORK/host-LOG.log.
log_in() {
  local ca="$1" given="$2" log="$work/host-$3.log"
  printf '%s\n' "$given" | in_root env HOME=/tmp/desk QT_QPA_PLATFORM=offscreen vqhost --server 127.0.0.1:50051 \
    --ca "$ca" --login admin --password-stdin --screenshot /tmp/desk.png >"$log" 2>&1
}

start_service
log_in /etc/vqserverd/tls/ca.pem "$password" installed || fail "no login with the installed certificate: $(cat "$work/host-installed.log")"
[ -s "$root/tmp/desk.png" ] || fail "the host logged in shows no window"
! log_in /etc/vqserverd/tls/ca.pem "not-$password" wrong-password || fail "a wrong password logged in"
grep -q '用户名或密码错误' "$work/host-wrong-password.log" || fail "a wrong password: $(cat "$work/host-wrong-password.log")"
in_root cmake -S /setup-test/minimal-host -B /tmp/minimal-host -DCMAKE_BUILD_TYPE=Release >"$work/minimal-host.log" 2>&1 \
  && in_root cmake --build /tmp/minimal-host -j2 >>"$work/minimal-host.log" 2>&1 \
  || fail "the minimal host does not build against the installed package: $(cat "$work/minimal-host.log")"
printf '%s\n' "$password" | in_root env HOME=/tmp/desk QT_QPA_PLATFORM=offscreen /tmp/minimal-host/minimal_host \
  --server 127.0.0.1:50051 --ca /etc/vqserverd/tls/ca.pem --login admin /tmp/minimal-host.png >"$work/minimal-host.log" 2>&1 \
  || fail "the minimal host does not log in: $(cat "$work/minimal-host.log")"
[ -s "$root/tmp/minimal-host.png" ] || fail "the minimal host logged in shows no form"
in_root vqserverd-make-cert /tmp/other-authority >/dev/null
! log_in /tmp/other-authority/ca.pem "$password" other-authority || fail "a host trusting another authority logged in"
grep -q 'certificate verify failed' "$work/host-other-authority.log" \
  || fail "another authority: $(cat "$work/host-other-authority.log")"
stop_service

# The administrator points the service at a team's PostgreSQL database: a private cluster
# here, where every connection gives its password, and the service's from the password file
# the unit names (owner vqserverd, mode 0600), never from the configuration.
pg_bin="$(ls -d "$root"/usr/lib/postgresql/*/bin | tail -n 1)"; pg_bin="${pg_bin#"$root"}"
in_root install -d -o postgres -g postgres -m 0700 /tmp/pg
printf '%s\n' superuser-password >"$root/tmp/pg/superuser-password"
in_root chown postgres "/tmp/pg/superuser-password"
in_root runuser -u postgres -- "$pg_bin/initdb" -D /tmp/pg/data -U postgres --auth=scram-sha-256 \
  --pwfile=/tmp/pg/superuser-password >"$work/pg.log" 2>&1 || fail "initdb: $(cat "$work/pg.log")"
! grep -Eq '^[^#]*trust' "$root/tmp/pg/data/pg_hba.conf" || fail "the cluster trusts connections without a password"
in_root runuser -u postgres -- "$pg_bin/pg_ctl" -D /tmp/pg/data -l /tmp/pg/log -w \
  -o "-c listen_addresses=127.0.0.1 -c port=5432 -c unix_socket_directories=/tmp/pg" start >>"$work/pg.log" 2>&1 \
  || fail "the cluster did not start: $(cat "$work/pg.log" "$root/tmp/pg/log")"
printf '127.0.0.1:5432:*:postgres:superuser-password\n127.0.0.1:5432:vq:vq_owner:owner-password\n' \
  >"$root/tmp/pg/administrator.pgpass"
chmod 600 "$root/tmp/pg/administrator.pgpass"
as_administrator() { in_root env PGPASSFILE=/tmp/pg/administrator.pgpass "$@"; }
sql() {
  local user="$1" database="$2"; shift 2
  as_administrator psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -U "$user" -d "$database" "$@" >>"$work/pg.log" 2>&1 \
    || fail "psql as $user: $(cat "$work/pg.log")"
}
sql postgres postgres -c "CREATE ROLE vq_owner LOGIN PASSWORD 'owner-password'" \
  -c "CREATE ROLE vq_server LOGIN PASSWORD 'server-password'" \
  -c "CREATE DATABASE vq OWNER vq_owner TEMPLATE template0 ENCODING 'UTF8'"
team="host=127.0.0.1 dbname=vq"
printf '%s\n' "$password" | as_administrator vqserver --pg "$team user=vq_owner" user add 1 管理员 --login admin --admin \
  >>"$work/pg.log" 2>&1 || fail "vqserver --pg user add: $(cat "$work/pg.log")"
sql vq_owner vq -c "GRANT CONNECT ON DATABASE vq TO vq_server" -c "GRANT USAGE ON SCHEMA public TO vq_server" \
  -c "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO vq_server" \
  -c "REVOKE UPDATE, DELETE, TRUNCATE ON audit_trail FROM vq_server" \
  -c "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO vq_server"
printf '127.0.0.1:5432:vq:vq_server:server-password\n' >"$root/etc/vqserverd/pgpass"
in_root chown vqserverd:vqserverd /etc/vqserverd/pgpass
in_root chmod 600 /etc/vqserverd/pgpass
in_root sed -i "s|^database = .*|pg = $team user=vq_server|" /etc/vqserverd/vqserverd.conf
start_service
grep -q 'serving PostgreSQL' "$work/service.log" || fail "vqserverd serves no PostgreSQL: $(cat "$work/service.log")"
log_in /etc/vqserverd/tls/ca.pem "$password" team || fail "no login on PostgreSQL: $(cat "$work/host-team.log")"
stop_service

# The upgrade keeps what the administrator changed and what the installation made.
certificate="$(in_root sha256sum /etc/vqserverd/tls/server.pem)"
in_root dpkg -i /setup-test/upgrade/vqquorvantelix_"$version.1_$arch".deb \
  /setup-test/upgrade/vqquorvantelix-dev_"$version.1_$arch".deb /setup-test/upgrade/vqquorvantelix-tools_"$version.1_$arch".deb \
  >"$work/upgrade.log" 2>&1 \
  || fail "the upgrade: $(cat "$work/upgrade.log")"
[ "$(in_root dpkg-query -W -f='${Version}' vqquorvantelix-tools)" = "$version.1" ] || fail "the upgrade installed no new version"
[ "$(setting pg)" = "$team user=vq_server" ] || fail "the upgrade lost the changed configuration"
[ -z "$(setting database)" ] || fail "the upgrade brought the database setting back"
expect_mode "$database" "640 vqserverd:vqserverd"
expect_mode /etc/vqserverd/vqserverd.conf "640 root:vqserverd"
[ "$(in_root sha256sum /etc/vqserverd/tls/server.pem)" = "$certificate" ] || fail "the upgrade replaced the certificate"
start_service
log_in /etc/vqserverd/tls/ca.pem "$password" upgraded || fail "no login after the upgrade: $(cat "$work/host-upgraded.log")"
stop_service
in_root runuser -u postgres -- "$pg_bin/pg_ctl" -D /tmp/pg/data -w stop >>"$work/pg.log" 2>&1

# The purge: nothing the packages or their set-up made is left.
in_root dpkg --purge vqquorvantelix-tools vqquorvantelix-dev vqquorvantelix >"$work/purge.log" 2>&1 \
  || fail "dpkg --purge: $(cat "$work/purge.log")"
! in_root getent passwd vqserverd >/dev/null || fail "the purge left the user vqserverd"
! in_root getent group vqserverd >/dev/null || fail "the purge left the group vqserverd"
! in_root dpkg-statoverride --list | grep -q vqserverd || fail "the purge left a statoverride"
# What the overlay holds is every change to the root: none may name the product, apart
# from dpkg's log and the account files' backups that the shadow tools keep.
rm -rf "$work/upper/setup-test" "$work/upper/tmp"
left="$(cd "$work/upper" && { find . -path '*vq*' -o -path '*quorvantelix*'
  grep -rlI --exclude='*-' --exclude='*-old' -e vqserverd -e vqquorvantelix etc var 2>/dev/null | grep -v '^var/log/' || true; })"
[ -z "$left" ] || fail "the purge left: $left"
echo "installed, served, upgraded and purged the packages $version and $version.1"
