#!/usr/bin/env bash
# fuzz-one.sh <target> <seconds>: runs build-fuzz/<target>_fuzz from its
# committed seeds (fuzz/corpus/<target>) for that long. What it finds new goes
# to a scratch corpus, so the seeds stay as they are; a crash leaves its input
# in build-fuzz/<target>-*. The output is printed when the run ends, whole, so
# that targets run side by side do not mix their lines.
set -uo pipefail
target="$1" seconds="$2"
scratch="$(mktemp -d)"
log="$(mktemp)"
trap 'rm -rf "$scratch" "$log"' EXIT
"build-fuzz/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -artifact_prefix="build-fuzz/${target}-" -print_final_stats=1 "$scratch" "fuzz/corpus/$target" >"$log" 2>&1
status=$?
printf '\n=== %s_fuzz, %s s\n' "$target" "$seconds"
cat "$log"
exit "$status"
