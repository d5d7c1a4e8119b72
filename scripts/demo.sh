#!/usr/bin/env bash
# Installs what is missing, builds the client, the simulated recording server
# and wp-probe (not the test suites), starts the simulator with the demo
# scenario on loopback and then the client, in a settings folder of its own
# that already holds the simulator's address and the demo user.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

step() { printf '\n== %s\n' "$*"; }

step "Checking the Debian packages the build needs (installs the missing ones)"
scripts/install-deps.sh

step "Building the client, the simulator and wp-probe in build/ (the first time takes about 8 minutes on 2 cores, see the README)"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target watchpost nvr-sim wp-probe

http_port="${WP_DEMO_HTTP_PORT:-8080}"
https_port="${WP_DEMO_HTTPS_PORT:-8443}"
demo_user=admin
demo_password=admin-demo

# The client's settings live under XDG_CONFIG_HOME; a private one keeps the
# demo away from the user's own and starts it pre-filled.
config="$(mktemp -d)"
export XDG_CONFIG_HOME="$config"
mkdir -p "$config/Watchpost"
cat >"$config/Watchpost/Watchpost.conf" <<SETTINGS
[General]
remember_ip=true
server_ip=127.0.0.1
server_port=${http_port}
remember_login=true
login_name=${demo_user}
SETTINGS

# The browser engine (camera home pages) refuses to start its sandbox as root.
[[ $(id -u) -ne 0 ]] || export QTWEBENGINE_DISABLE_SANDBOX=1

# The simulator notes every request it serves: into a file, so that the
# terminal stays the client's.
sim_log="build/nvr-sim-demo.log"
step "Starting the simulated recording server on 127.0.0.1:${http_port} (its requests go to ${sim_log})"
# It encodes its cameras' clips before it is ready: some seconds at its first
# start after a build, which keeps them in build/nvr-sim-clips for the next.
build/bin/nvr-sim --scenario tools/nvr-sim/scenarios/demo.json \
  --bind 127.0.0.1 --port "$http_port" --https-port "$https_port" --clip-cache build/nvr-sim-clips >"$sim_log" 2>&1 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; rm -rf "$config"' EXIT
for _ in $(seq 600); do
  grep -q '^nvr-sim ready' "$sim_log" && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "The simulator did not start:" >&2
    cat "$sim_log" >&2
    exit 1
  fi
  sleep 0.1
done
probe="--host 127.0.0.1 --port ${http_port} --user ${demo_user} --password ${demo_password}"
# The demo recordings lie on the simulator's local days.
today="$(date +%Y-%m-%d)"

cat <<INFO

nvr-sim is serving the demo scenario on loopback:
  http://127.0.0.1:${http_port}/cgi-bin/...   https://127.0.0.1:${https_port}/cgi-bin/...
  users: admin / admin-demo (all rights), operator / operator-demo (channels 1-8),
         viewer / viewer-demo (live view; playback on a few channels)
  steer it while the client runs (tools/nvr-sim/README.md lists every control):
    curl -s -X POST 127.0.0.1:${http_port}/sim/events -d '{"camera": 3, "msg": "Motion detected"}'
    curl -s -X POST 127.0.0.1:${http_port}/sim/rights -d '{"user": "admin", "monitor": [0, 1, 2]}'
      (admin may then watch only the first three channels live; to give all of them back:
       curl -s -X POST 127.0.0.1:${http_port}/sim/rights -d '{"user": "admin", "monitor": "all"}')
    curl -s -X POST 127.0.0.1:${http_port}/sim/channels/4 -d '{"camera": null}'
  try (wp-probe --help lists every command):
    build/bin/wp-probe login ${probe}
    build/bin/wp-probe live ${probe} --channel 0 --stream 0 --audio --seconds 5 --save-png front-door.png
    build/bin/wp-probe recordings ${probe} --channel 0
    build/bin/wp-probe playback ${probe} --channel 0 --from ${today}T08:00:00 --to ${today}T09:00:00 --seek ${today}T08:15:00 --seconds 10
    build/bin/wp-probe export ${probe} --channel 0 --from ${today}T08:30:00 --to ${today}T08:31:00 --out front-door.mp4
INFO

step "Starting the client"
echo "The login window shows 127.0.0.1 port ${http_port} and user ${demo_user};"
echo "type the password ${demo_password} and press Login. Closing the client ends the demo."
build/bin/watchpost
