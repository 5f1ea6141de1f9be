#!/bin/bash
# Runs the set-up steps of docs/deployment.md (its blocks fenced as "```sh guide", in their
# order) against a throwaway PostgreSQL cluster that trusts every local connection, as initdb
# makes it, on a private copy of /etc in a mount namespace; then checks that the secrets the
# guide made are real: the roles are refused without their passwords, every secret file has
# its mode and owner, vqserverd starts as its service user from them, and the desk holds the
# server's key.
#
# usage: RunDeploymentGuide.sh GUIDE BINDIR PG_TEST_CLUSTER WORK
set -euo pipefail
guide=$1 bindir=$2 cluster_tool=$3 work=$4

if [ "$(id -u)" != 0 ]; then
  echo "skipped: the guide's steps run as root (a private /etc, the postgres and vqserverd accounts)"
  exit 0
fi
if [ -z "${VQ_GUIDE_NAMESPACE:-}" ]; then
  # Everything the steps write under /etc goes to a copy that vanishes with the namespace.
  exec unshare --mount --propagation private env VQ_GUIDE_NAMESPACE=1 "$0" "$@"
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
cp -a /etc "$work/etc"
mount --bind "$work/etc" /etc
mkdir -p "$work/backups"
mount --bind "$work/backups" /var/backups

# What the tools package makes at its installation: the service's account and its folder.
groupadd --system vqserverd
useradd --system -g vqserverd -d /var/lib/vqserverd -s /usr/sbin/nologin vqserverd
install -d -m 750 -o root -g vqserverd /etc/vqserverd

export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
chmod 755 "$TMPDIR"
state="$work/cluster.state"
"$cluster_tool" start "$state"
trap '"$cluster_tool" stop "$state" || true' EXIT
mapfile -t cluster < "$state"
data=${cluster[1]} socket=${cluster[2]} port=${cluster[3]}

# The machine of the guide: root's home, the programs on the PATH, and sudo standing in for
# the database server's own (the superuser through the cluster's socket).
export HOME="$work/root"
install -d -m 700 "$HOME"
install -d "$work/bin"
for program in vqserver vqserverd; do
  ln -s "$bindir/$program" "$work/bin/$program"
done
cat > "$work/bin/sudo" <<EOF
#!/bin/bash
[ "\$1" = -u ] || { echo "sudo stand-in: only -u USER COMMAND" >&2; exit 1; }
user=\$2
shift 2
cd /
exec runuser -u "\$user" -- env PGHOST="$socket" "\$@"
EOF
chmod 755 "$work/bin/sudo"
export PATH="$work/bin:$PATH"
unset PGHOST PGHOSTADDR PGUSER PGDATABASE PGPASSFILE PGPASSWORD VQ_PARAM_KEY
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
# The installed programs' key place; a build tree's lies under its own prefix.
export VQ_PARAM_KEY_FILE=/etc/vqserverd/param.key
export VQ_DB_HOST=127.0.0.1 PGPORT=$port VQ_NET=127.0.0.1/32 PG_CONF=$data

# The cluster trusts everyone at first: the owner gets in without any password.
sudo -u postgres psql -q -d postgres -c 'CREATE ROLE guide_probe LOGIN' >/dev/null
PGPASSFILE=/dev/null psql -w -h 127.0.0.1 -U guide_probe -d postgres -c 'SELECT 1' >/dev/null ||
  fail "the fresh cluster was expected to trust local connections"

steps="$work/steps"
mkdir -p "$steps"
awk -v dir="$steps" '
  /^```sh guide$/ { inside = 1; n++; next }
  inside && /^```$/ { inside = 0; next }
  inside { print > sprintf("%s/%02d.sh", dir, n) }
' "$guide"
count=$(find "$steps" -name '*.sh' | wc -l)
[ "$count" -ge 10 ] || fail "the guide holds $count marked steps, fewer than its set-up has"
for step in "$steps"/*.sh; do
  echo "== step $(basename "$step" .sh)"
  (cd "$HOME" && bash -euo pipefail "$step") || fail "step $(basename "$step" .sh) failed:
$(cat "$step")"
done

# Without their passwords the two roles are refused, over the network and the socket alike.
for role in vq_owner vq_server; do
  for host in 127.0.0.1 "$socket"; do
    if out=$(PGPASSFILE=/dev/null psql -w -h "$host" -U "$role" -d vq -c 'SELECT 1' 2>&1); then
      fail "$role got in through $host without a password"
    fi
    case "$out" in *password*) ;; *) fail "$role through $host was refused for another reason: $out" ;; esac
  done
done
# With them, each gets in: the owner from root's ~/.pgpass, the server's role from its file.
psql -w -h 127.0.0.1 -U vq_owner -d vq -c 'SELECT 1' >/dev/null || fail "the owner's .pgpass does not let it in"
runuser -u vqserverd -- env PGPASSFILE=/etc/vqserverd/pgpass psql -w -h 127.0.0.1 -U vq_server -d vq -c 'SELECT count(*) FROM account_sets' >/dev/null ||
  fail "vq_server cannot log in with /etc/vqserverd/pgpass"

expect_mode() {
  local actual
  actual=$(stat -c '%a %U:%G' "$1")
  [ "$actual" = "$2" ] || fail "$1 is $actual, not $2"
}
expect_mode "$HOME/.pgpass" "600 root:root"
expect_mode /etc/vqserverd/pgpass "600 vqserverd:vqserverd"
expect_mode /etc/vqserverd/param.key "640 root:vqserverd"
expect_mode "$HOME/.config/vqQuorvantelix/param.key" "600 root:root"
expect_mode /var/backups/vq "700 root:root"
for dump in /var/backups/vq/*.dump; do
  expect_mode "$dump" "600 root:root"
done
[ -z "$(ls "$HOME"/*.pgpass 2>/dev/null)" ] || fail "the passwords were left in root's home"

# vqserverd starts as its service user from the files the guide made.
log="$work/vqserverd.log"
runuser -u vqserverd -- env PGPASSFILE=/etc/vqserverd/pgpass VQ_PARAM_KEY_FILE=/etc/vqserverd/param.key \
  vqserverd --pg "host=127.0.0.1 dbname=vq user=vq_server" --plaintext-loopback-dev --listen 127.0.0.1:0 \
  > "$log" 2>&1 &
daemon=$!
served=no
for _ in $(seq 1200); do
  if grep -q "serving" "$log"; then served=yes; break; fi
  kill -0 "$daemon" 2>/dev/null || break
  sleep 0.1
done
kill "$daemon" 2>/dev/null || true
wait "$daemon" || true
[ "$served" = yes ] || fail "vqserverd did not serve as its user: $(cat "$log")"
! grep -q "WARNING: no parameter key" "$log" || fail "vqserverd did not find the key: $(cat "$log")"

# The desk holds the installation's key, byte for byte (the module's use of it is its own tests').
cmp -s /etc/vqserverd/param.key "$HOME/.config/vqQuorvantelix/param.key" || fail "the desk's key is not the server's"
[ "$(tr -d '\n' < /etc/vqserverd/param.key | wc -c)" = 16 ] || fail "the installation's key is not 16 characters"
echo "the guide's $count steps ran, and its secrets hold"
