#!/bin/sh
# The export benchmark: exports a range of one 1080p25 H.264 channel with AAC
# sound from the simulator with "wp-probe export", and in the same run has
# ffmpeg transcode the same elementary streams (the pictures and sound of the
# same "get_notime" reply) to the same codecs and settings: libx264 veryfast
# without B-frames, AAC at 44,100 Hz stereo 64 kbit/s, MPEG-4. Prints both
# wall times, their ratio, the export's speed against real time, and each
# movie's luma PSNR against the source pictures.
#   bench/run-export-bench.sh [build-dir] [minutes] [cores]
# With cores, the export and ffmpeg run on the first that many processors and
# the simulator on the others.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
minutes=${2:-10}
cores=${3:-$(nproc)}
last=$(($(nproc) - 1))
client="taskset -c 0-$((cores - 1))"
server=
[ "$cores" -le "$last" ] && server="taskset -c $cores-$last"
work=$(mktemp -d)
port=18775
user=bench
password=bench-pass
sim=
trap '[ -n "$sim" ] && kill $sim 2>/dev/null; rm -rf "$work"' EXIT
# Playback queries carry the simulator's wall-clock times: one zone for all.
TZ=UTC
export TZ

now() { date +%s.%N; }

$server "$build/bin/nvr-sim" --scenario "$here/export-bench-scenario.json" --port $port --https-port -1 \
    > "$work/sim.out" 2> "$work/sim.err" &
sim=$!
while ! grep -q ready "$work/sim.out" 2>/dev/null; do sleep 0.1; done
base=http://127.0.0.1:$port

# The simulator encodes recorded seconds on demand. It keeps the whole range
# once encoded, so that the export's time is the client's and not the
# simulator's encoder; fetching the reference streams first fills it.
curl -sf -X POST -d "{\"clip_cache_seconds\": $((minutes * 60 + 60))}" "$base/sim/playback/config" > /dev/null

from=2026-12-01T08:00:00Z
to=$(date -u -d "2026-12-01 08:00:00 UTC + $minutes minutes" +%Y-%m-%dT%H:%M:%SZ)
query_from=$(date -u -d "2026-12-01 08:00:00 UTC" +%Y%m%d%H%M%S)
query_to=$(date -u -d "$to" +%Y%m%d%H%M%S)
kplay() { curl -sf -u "$user:$password" "$base/cgi-bin/kplay.cgi?$1"; }
session=$(kplay "cmd=open&data_type=1&query_type=2&event_id=&seq_num=&event_time=&ch=0&start_time=$query_from&end_time=$query_to&alarm_only=0" | sed -n 3p)
[ -n "$session" ] || { echo "the simulator opened no playback session" >&2; exit 1; }
start=$(now)
kplay "cmd=get_notime&session=$session" > "$work/reply.bin"
fetch=$(echo "$start $(now)" | awk '{printf "%.2f", $2 - $1}')
kplay "cmd=close&session=$session" > /dev/null
frames=$("$build/bin/media_deframe" --in "$work/reply.bin" --video "$work/video.h264" --audio "$work/audio.aac")
echo "mode=reference_streams $frames first_fetch_s=$fetch"
rm -f "$work/reply.bin"

start=$(now)
$client "$build/bin/wp-probe" export --host 127.0.0.1 --port $port --user $user --password $password \
    --timeout $((minutes * 600)) --channel 0 --from $from --to "$to" --out "$work/export.mp4" \
    > "$work/export.out" 2> "$work/export.err" || { tail -n 5 "$work/export.err" >&2; exit 1; }
export_s=$(echo "$start $(now)" | awk '{printf "%.2f", $2 - $1}')

start=$(now)
$client ffmpeg -loglevel error -y -framerate 25 -i "$work/video.h264" -f aac -i "$work/audio.aac" -map 0:v -map 1:a \
    -c:v libx264 -preset veryfast -bf 0 -pix_fmt yuv420p -c:a aac -ar 44100 -ac 2 -b:a 64k "$work/ffmpeg.mp4"
ffmpeg_s=$(echo "$start $(now)" | awk '{printf "%.2f", $2 - $1}')

probe() {
    ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets,width,height \
        -show_entries format=duration -of default=noprint_wrappers=1 "$1" | tr '\n' ' '
}
# Luma PSNR of a movie's pictures against the source's, paired in order.
psnr() {
    ffmpeg -loglevel info -i "$1" -framerate 25 -i "$work/video.h264" -lavfi "[0:v]setpts=N/(25*TB)[a];[1:v]setpts=N/(25*TB)[b];[a][b]psnr" \
        -f null - 2>&1 | sed -n 's/.*PSNR y:\([0-9.inf]*\).*/\1/p' | tail -n 1
}
echo "load=$(cut -d' ' -f1-3 /proc/loadavg)"
echo "mode=export wall_s=$export_s $(probe "$work/export.mp4")luma_psnr_db=$(psnr "$work/export.mp4")"
echo "mode=ffmpeg wall_s=$ffmpeg_s $(probe "$work/ffmpeg.mp4")luma_psnr_db=$(psnr "$work/ffmpeg.mp4")"
echo "$export_s $ffmpeg_s $minutes $cores" | awk '{printf "export/ffmpeg=%.2f (target <= 1.20)  real_time_factor=%.1f (target >= 10 on 4 cores; run on %d)\n", $1 / $2, $3 * 60 / $1, $4}'
