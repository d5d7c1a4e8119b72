#!/bin/sh
# The client's memory over repeated logins and logouts, or over repeated
# playback opens and closes, against the demo scenario: the program's own
# windows driven by memory_bench, one reading of resident memory and of
# malloc's figures before the first cycle and after each.
#   bench/run-memory-bench.sh [build-dir] [mode=login|playback] [cycles] [hold=2] [trim=0|1] [layout=0]
# login runs 20 cycles unless told, playback 50; each stays `hold` seconds on
# the streaming grid or the playing recording. layout 0 keeps the one the
# main window opens with (one tile); 16 shows all 16 channels (13 stream). trim=1 calls malloc_trim(0)
# before each reading. Whatever is set in the environment reaches the client:
# MALLOC_ARENA_MAX=2 limits glibc's arenas, and WP_BENCH_PREFIX puts a command
# in front of it, e.g. WP_BENCH_PREFIX="heaptrack -o /tmp/login" for a heap
# profile that heaptrack_print reads. Under xvfb-run (when there) the windows
# are real X11 windows as in the program; else offscreen.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mode=${2:-login}
case $mode in
    login) cycles=${3:-20} ;;
    playback) cycles=${3:-50} ;;
    *) echo "mode is login or playback" >&2; exit 2 ;;
esac
hold=${4:-2}
trim=${5:-0}
layout=${6:-0}
work=$(mktemp -d)
port=18767
https_port=18768
trap 'kill $sim 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/bin/nvr-sim" --scenario "$here/../tools/nvr-sim/scenarios/demo.json" --port $port --https-port $https_port \
    --clip-cache "$build/nvr-sim-clips" > "$work/sim.out" 2> "$work/sim.err" &
sim=$!
while ! grep -q ready "$work/sim.out" 2>/dev/null; do sleep 0.1; done

# The settings the demo starts with: the simulator's address and the user.
mkdir -p "$work/config/Watchpost" "$work/runtime"
chmod 700 "$work/runtime"
cat > "$work/config/Watchpost/Watchpost.conf" <<SETTINGS
[General]
remember_ip=true
server_ip=127.0.0.1
server_port=$port
remember_login=true
login_name=admin
SETTINGS

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; MALLOC_ARENA_MAX=${MALLOC_ARENA_MAX:-unset}"
run="${WP_BENCH_PREFIX:-} $build/bin/memory_bench --password admin-demo --mode $mode --cycles $cycles --hold $hold --layout $layout --trim $trim"
if command -v xvfb-run > /dev/null; then
    run="xvfb-run -a -s '-screen 0 1600x1000x24' env QT_QPA_PLATFORM=xcb $run"
else
    export QT_QPA_PLATFORM=offscreen
fi
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QTWEBENGINE_DISABLE_SANDBOX=1
eval "$run" > "$work/bench.out" 2> "$work/bench.err" || { cat "$work/bench.out"; tail -20 "$work/bench.err" >&2; exit 1; }
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$work/bench.out"
awk '/^(start|logged_in) / && !first { for (i = 2; i <= NF; ++i) { split($i, kv, "="); a[kv[1]] = kv[2] } first = 1 }
     /^after / { for (i = 2; i <= NF; ++i) { split($i, kv, "="); b[kv[1]] = kv[2] } }
     END { printf "resident %.0f -> %.0f MB, malloc in use %.0f -> %.0f MB, malloc holds %.0f -> %.0f MB, after %d cycles\n",
                  a["rss_mb"], b["rss_mb"], a["heap_in_use_mb"], b["heap_in_use_mb"], a["heap_held_mb"], b["heap_held_mb"], b["cycle"] }' \
    "$work/bench.out"
