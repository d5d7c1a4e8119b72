#!/bin/sh
# The live road's benchmarks, each comparison run side by side in this one
# invocation on the same recorded 1080p25 H.264 stream:
# - the splitter against memcpy;
# - N channels at full size through KLLiveStreamManager against a bare
#   libavcodec + libswscale loop converting to the same format (RGB32), and
#   the ffmpeg command;
# - 16 channels asking for 480x270 pictures, against the same bare loop at
#   full size, and the memory per channel;
# - the main thread: a 5 ms timer while 16 channels stream at 480x270 and an
#   export writes; the longest gap between two timer calls and the main
#   thread's share of a core.
#   bench/run-live-bench.sh [build-dir] [channels] [seconds] [unpaced]
# Paced (the default) is how live channels run: every frame is decoded. Unpaced
# sends faster than one decoder keeps up with, so frames are received and then
# dropped up to the next key frame, and their cost lands on the pictures shown.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
channels=${2:-4}
seconds=${3:-10}
unpaced=${4:-0}
work=$(mktemp -d)
port=18765
login="--port $port --user bench --password bench-pass"
trap 'kill $sim 2>/dev/null || true; rm -rf "$work"' EXIT

echo "load_before=$(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bin/live_bench" splitter --megabytes 256

"$build/bin/nvr-sim" --scenario "$here/live-bench-scenario.json" --port $port --https-port -1 \
    > "$work/sim.out" 2> "$work/sim.err" &
sim=$!
while ! grep -q ready "$work/sim.out" 2>/dev/null; do sleep 0.1; done

"$build/bin/live_bench" record $login --channel 0 --frames 250 --out "$work/stream.h264"
pipeline=$("$build/bin/live_bench" pipeline $login --channels "$channels" --seconds "$seconds" --unpaced "$unpaced")
bare=$("$build/bin/live_bench" bare --file "$work/stream.h264" --repeat 4)
small=$("$build/bin/live_bench" pipeline $login --channels 16 --seconds "$seconds" --unpaced 0 --output-size 480x270)
echo "$pipeline"
echo "$bare"
echo "$small"

cpu=$( { /usr/bin/time -f "%U %S" ffmpeg -loglevel error -threads 1 -i "$work/stream.h264" \
    -f rawvideo -pix_fmt bgra -y /dev/null; } 2>&1 | tail -n 1)
f=$(echo "$cpu" | awk '{printf "%.3f", ($1 + $2) * 1000 / 250}')
echo "mode=ffmpeg format=rgb32 pictures=250 cpu_ms_per_picture=$f"

field() { echo "$1" | sed "s/.*$2=\([0-9.]*\).*/\1/"; }
p=$(field "$pipeline" cpu_ms_per_picture)
b=$(field "$bare" cpu_ms_per_picture)
s=$(field "$small" cpu_ms_per_picture)
rss=$(field "$small" max_rss_mb)
awk -v p="$p" -v b="$b" -v f="$f" -v s="$s" -v rss="$rss" 'BEGIN {
    printf "pipeline/bare=%.2f (target <= 1.10)  pipeline/ffmpeg=%.2f (target < 1)\n", p / b, p / f
    printf "16x480x270/bare_full=%.2f (target < 1)  rss_per_channel_mb=%.1f (target < 40)\n", s / b, rss / 16
}'

"$build/bin/live_bench" mainthread $login --channels 16 --output-size 480x270 --seconds 15 \
    --export-channel 16 --export-minutes 20 --out "$work/export.mp4"
echo "load_after=$(cut -d' ' -f1-3 /proc/loadavg)"
