#!/bin/sh
# The live road's benchmark: splitter against memcpy, and N channels of 1080p25
# H.264 through KLLiveStreamManager against a bare libavcodec + libswscale loop
# and the ffmpeg command on the same elementary stream. Prints the ratios.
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
trap 'kill $sim 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/bin/live_bench" splitter --megabytes 256

"$build/bin/nvr-sim" --scenario "$here/live-bench-scenario.json" --port $port --https-port -1 \
    > "$work/sim.out" 2> "$work/sim.err" &
sim=$!
while ! grep -q ready "$work/sim.out" 2>/dev/null; do sleep 0.1; done

"$build/bin/live_bench" record --port $port --user bench --password bench-pass --channel 0 --frames 250 \
    --out "$work/stream.h264"
pipeline=$("$build/bin/live_bench" pipeline --port $port --user bench --password bench-pass \
    --channels "$channels" --seconds "$seconds" --unpaced "$unpaced")
bare=$("$build/bin/live_bench" bare --file "$work/stream.h264" --repeat 4)
echo "$pipeline"
echo "$bare"

cpu=$( { /usr/bin/time -f "%U %S" ffmpeg -loglevel error -threads 1 -i "$work/stream.h264" \
    -f rawvideo -pix_fmt rgb24 -y /dev/null; } 2>&1 | tail -n 1)
echo "mode=ffmpeg pictures=250 cpu_ms_per_picture=$(echo "$cpu" | awk '{printf "%.3f", ($1 + $2) * 1000 / 250}')"

p=$(echo "$pipeline" | sed 's/.*cpu_ms_per_picture=\([0-9.]*\).*/\1/')
b=$(echo "$bare" | sed 's/.*cpu_ms_per_picture=\([0-9.]*\).*/\1/')
f=$(echo "$cpu" | awk '{printf "%.3f", ($1 + $2) * 1000 / 250}')
awk -v p="$p" -v b="$b" -v f="$f" 'BEGIN { printf "pipeline/bare=%.2f (target <= 1.10)  pipeline/ffmpeg=%.2f (target < 1)\n", p / b, p / f }'
