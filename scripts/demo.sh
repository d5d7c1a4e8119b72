#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated recording server with
# the demo scenario on loopback and, once it exists, the client pointed at it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/install-deps.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

http_port="${WP_DEMO_HTTP_PORT:-8080}"
https_port="${WP_DEMO_HTTPS_PORT:-8443}"
build/bin/nvr-sim --scenario tools/nvr-sim/scenarios/demo.json \
  --bind 127.0.0.1 --port "$http_port" --https-port "$https_port" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
probe="--host 127.0.0.1 --port ${http_port} --user admin --password admin-demo"
# The demo recordings are laid out on UTC days.
today="$(date -u +%Y-%m-%d)"

cat <<INFO

nvr-sim is serving the demo scenario on loopback:
  http://127.0.0.1:${http_port}/cgi-bin/...   https://127.0.0.1:${https_port}/cgi-bin/...
  users: admin / admin-demo (all rights), operator / operator-demo (channels 1-8),
         viewer / viewer-demo (live view; playback on a few channels)
  try (wp-probe --help lists every command):
    build/bin/wp-probe login ${probe}
    build/bin/wp-probe live ${probe} --channel 0 --audio --seconds 5 --save-png front-door.png
    build/bin/wp-probe recordings ${probe} --channel 0
    build/bin/wp-probe playback ${probe} --channel 0 --from ${today}T08:00:00Z --to ${today}T09:00:00Z --seek ${today}T08:15:00Z --seconds 10
    build/bin/wp-probe export ${probe} --channel 0 --from ${today}T08:30:00Z --to ${today}T08:31:00Z --out front-door.mp4
INFO

if [[ -x build/bin/watchpost ]]; then
  echo "Starting the client; log in to 127.0.0.1 port ${http_port}."
  build/bin/watchpost
else
  echo "Press Ctrl-C to stop."
  wait "$sim_pid"
fi
