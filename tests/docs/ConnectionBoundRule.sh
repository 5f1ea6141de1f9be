#!/usr/bin/env bash
# The deployment guide's firewall table that bounds connections per address, loaded as it
# stands in a network namespace of its own (never the machine's own rules): one address holds
# 32 connections to the service's port at once, and every one beyond is refused.
# Usage: ConnectionBoundRule.sh GUIDE
set -euo pipefail
guide=$1
if [ "$(id -u)" != 0 ] || ! command -v nft >/dev/null || ! unshare -n true 2>/dev/null; then
  echo "skipped: needs root, nft and network namespaces"; exit 0
fi
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
awk '/^```nft connections$/{take=1; next} /^```$/{take=0} take' "$guide" > "$work/rules.nft"
grep -q "ct count over 32" "$work/rules.nft" || { echo "the guide has no connections table"; exit 1; }
port=$(grep -o 'dport [0-9]*' "$work/rules.nft" | head -1 | cut -d' ' -f2)
cat > "$work/probe.py" <<'PY'
import socket, sys
port, tries = int(sys.argv[1]), int(sys.argv[2])
server = socket.socket()
server.bind(("127.0.0.1", port))
server.listen(256)
held, refused = [], 0
for _ in range(tries):
    client = socket.socket()
    try:
        client.connect(("127.0.0.1", port))
        held.append(client)
    except ConnectionRefusedError:
        refused += 1
        client.close()
print(len(held), refused)
PY
# Without the table every connection is taken; with it, 32 are and the rest are refused.
without=$(unshare -n bash -c "ip link set lo up && python3 '$work/probe.py' $port 40")
with=$(unshare -n bash -c "ip link set lo up && nft -f '$work/rules.nft' && python3 '$work/probe.py' $port 40")
echo "without the table: $without; with it: $with (held refused)"
[ "$without" = "40 0" ] || { echo "a namespace without the table refused connections"; exit 1; }
[ "$with" = "32 8" ] || { echo "the table did not bound the connections at 32"; exit 1; }
