#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, every
# test under AddressSanitizer + UndefinedBehaviorSanitizer (but those labelled
# "no-asan", which say why), the threaded tests under ThreadSanitizer, and the
# fuzz targets. Each build has its own directory; the sanitizer builds run the
# normal build's nvr-sim, a peer process rather than code under test, whose
# own suites therefore run in the normal build only.
# Every section prints its wall time, the CPU time (user + system) it took and
# the load average, so that a slow run can be told from a loaded machine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen
# The browser engine (camera home pages) refuses to start its sandbox as root.
export QTWEBENGINE_DISABLE_SANDBOX=1
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 0700 "$XDG_RUNTIME_DIR"
jobs="$(nproc)"
# Most suites wait on the simulator or on timers more than they compute: two
# more of them than there are cores keep a small machine busy.
test_jobs=$(( jobs + 2 ))
werror="${WP_WERROR:-ON}"

times_file="$(mktemp)"
section_name=""
summary=()

# CPU seconds (user + system) of every finished child of this shell so far,
# into `children_cpu_seconds`. `times` must run in this shell itself: in a
# command substitution it would report the subshell's children, none.
children_cpu() {
  times >"$times_file"
  children_cpu_seconds=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$times_file")
}

end_section() {
  [[ -n "$section_name" ]] || return 0
  local wall cpu line
  wall=$(awk -v a="$section_start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }')
  children_cpu
  cpu=$(( children_cpu_seconds - section_cpu ))
  line=$(printf '%-40s %6ss wall %7ss CPU   load %s' "$section_name" "$wall" "$cpu" \
    "$(cut -d' ' -f1-3 /proc/loadavg)")
  printf '=== %s\n' "$line"
  summary+=("$line")
  section_name=""
}

section() {
  end_section
  section_name="$1"
  section_start="$EPOCHREALTIME"
  children_cpu
  section_cpu=$children_cpu_seconds
  printf '\n=== %s (%s cores, load %s)\n' "$1" "$jobs" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

print_summary() {
  local status=$?
  end_section
  rm -f "$times_file"
  printf '\n=== sections\n'
  printf '%s\n' "${summary[@]}"
  return "$status"
}
trap print_summary EXIT

build() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DWP_WERROR="$werror" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

section "packages"
scripts/install-deps.sh

section "build"
# No debug information: a failure here is looked into under the sanitizers,
# whose builds keep line tables. The libraries compile in the batches every
# build uses (cmake/WpBuildSpeed.cmake), also when this folder was configured
# before with them off.
build build -DWP_DEBUG_INFO=0 -DWP_UNITY=ON
section "tests"
ctest --test-dir build --output-on-failure -j "$test_jobs" --timeout 300

section "playback and timeline in America/New_York"
# The simulators these suites start inherit the zone: recorder and client
# share one whose days are not UTC days, as most users' are. Each suite runs
# whole, side by side with the others, its log shown when it fails; the
# screenshots are the normal run's.
zone_logs="$(mktemp -d)"
zone_runs=()
for suite in ui_playback_tests ui_playback_day_tests ui_timeline_tests playback_tests recordings_test; do
  TZ=America/New_York timeout 600 "build/bin/$suite" --gtest_brief=1 --gtest_filter='-*Screenshot*' \
    >"$zone_logs/$suite.log" 2>&1 &
  zone_runs+=("$!:$suite")
done
zone_failed=()
for run in "${zone_runs[@]}"; do
  wait "${run%%:*}" || { cat "$zone_logs/${run#*:}.log"; zone_failed+=("${run#*:}"); }
done
rm -rf "$zone_logs"
if (( ${#zone_failed[@]} > 0 )); then
  echo "failed in America/New_York: ${zone_failed[*]}"
  exit 1
fi

sim="$root/build/bin/nvr-sim"
section "AddressSanitizer + UBSan: build"
build build-asan -DWP_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug -DWP_DEBUG_INFO=1 -DWP_UNITY=ON \
  -DWP_NVR_SIM="$sim"
section "AddressSanitizer + UBSan: tests"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$test_jobs" --timeout 300

section "ThreadSanitizer: build"
build build-tsan -DWP_SANITIZE=thread -DWP_BUILD_UI=OFF -DCMAKE_BUILD_TYPE=Debug -DWP_DEBUG_INFO=1 \
  -DWP_UNITY=ON -DWP_NVR_SIM="$sim"
section "ThreadSanitizer: threaded tests"
# The sanitizer runtime cannot map its shadow memory under full address-space
# randomisation on newer kernels; running without it is the documented remedy.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp" \
  setarch "$(uname -m)" -R ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded --timeout 300

section "fuzzing: build"
# Each target runs briefly from the committed seeds (scripts/fuzz-one.sh), as
# many side by side as there are cores. The reply parsers get a few seconds
# each: they are many and small.
if command -v clang++ >/dev/null; then
  cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER="$(command -v clang++)" >/dev/null
  cmake --build build-fuzz -j "$jobs"
  section "fuzzing: run"
  for corpus in fuzz/corpus/*/; do
    target="$(basename "$corpus")"
    case "$target" in
      frame_splitter|camera_audio) seconds="${WP_FUZZ_SECONDS:-20}" ;;
      *) seconds="${WP_FUZZ_REPLY_SECONDS:-3}" ;;
    esac
    printf '%s %s\n' "$target" "$seconds"
  done | xargs -P "$jobs" -n 2 scripts/fuzz-one.sh
else
  echo "clang++ is missing: the fuzz targets were not run"
fi
