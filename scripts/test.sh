#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, every
# test under AddressSanitizer + UndefinedBehaviorSanitizer (but those labelled
# "no-asan", which say why), and the threaded tests under ThreadSanitizer.
# Each build has its own directory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/install-deps.sh

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen
# The browser engine (camera home pages) refuses to start its sandbox as root.
export QTWEBENGINE_DISABLE_SANDBOX=1
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 0700 "$XDG_RUNTIME_DIR"
jobs="$(nproc)"
werror="${WP_WERROR:-ON}"

build() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DWP_WERROR="$werror" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

section() { printf '\n=== %s ===\n' "$1"; }

section "build"
build build
section "tests"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

section "AddressSanitizer + UndefinedBehaviorSanitizer"
build build-asan -DWP_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE no-asan --timeout 300

section "ThreadSanitizer (threaded tests)"
build build-tsan -DWP_SANITIZE=thread -DWP_BUILD_UI=OFF -DCMAKE_BUILD_TYPE=Debug
# The sanitizer runtime cannot map its shadow memory under full address-space
# randomisation on newer kernels; running without it is the documented remedy.
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp" \
  setarch "$(uname -m)" -R ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded --timeout 300

section "fuzzing (frame splitter, camera audio containers, server replies)"
# Each target runs briefly from the committed seeds (fuzz/corpus/<target>);
# what it finds new goes to a scratch corpus, so the seeds stay as they are.
# The reply parsers get a few seconds each: they are many and small.
if command -v clang++ >/dev/null; then
  cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER="$(command -v clang++)" >/dev/null
  cmake --build build-fuzz -j "$jobs"
  for corpus in fuzz/corpus/*/; do
    target="$(basename "$corpus")"
    case "$target" in
      frame_splitter|camera_audio) seconds="${WP_FUZZ_SECONDS:-20}" ;;
      *) seconds="${WP_FUZZ_REPLY_SECONDS:-3}" ;;
    esac
    scratch="$(mktemp -d)"
    build-fuzz/${target}_fuzz -max_total_time="$seconds" -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/${target}-" -print_final_stats=1 "$scratch" "fuzz/corpus/$target"
    rm -rf "$scratch"
  done
else
  echo "clang++ is missing: the fuzz targets were not run"
fi
