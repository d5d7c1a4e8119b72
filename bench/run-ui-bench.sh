#!/bin/sh
# The main window's live grid under load: the demo scenario's 16 channels in
# layout 16 (or the layout given), offscreen, for the given time. Prints the
# machine's load before and after, and pictures decoded and shown per second,
# the main thread's and the whole client's CPU, and the longest gap of a 5 ms
# timer on the main thread, against the targets.
#   bench/run-ui-bench.sh [build-dir] [seconds=20] [layout=16]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
seconds=${2:-20}
layout=${3:-16}
work=$(mktemp -d)
port=18766
trap 'kill $sim 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/bin/nvr-sim" --scenario "$here/../tools/nvr-sim/scenarios/demo.json" --port $port --https-port -1 \
    > "$work/sim.out" 2> "$work/sim.err" &
sim=$!
while ! grep -q ready "$work/sim.out" 2>/dev/null; do sleep 0.1; done

runtime="$work/runtime"
mkdir -m 700 "$runtime"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
result=$(XDG_RUNTIME_DIR="$runtime" ${WP_BENCH_PREFIX:-} "$build/bin/ui_grid_bench" --port $port --user admin --password admin-demo \
    --layout "$layout" --seconds "$seconds" 2>"$work/bench.err")
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$result"
echo "$result" | awk '{
    for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    printf "main thread %.2f of a core (target < 0.25), longest gap %.1f ms (target < 16), shown %.1f%% of decoded (target >= 95%%)\n",
        v["main_thread_cpu_share"], v["longest_gap_ms"], 100 * v["shown_share"]
}'
