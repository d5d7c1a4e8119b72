#!/usr/bin/env bash
# Regenerates the pictures in docs/screenshots/ from the screenshot tests
# (every test whose name says Screenshot, the artwork's contact sheet and the
# camera home page's test, which pictures the page it loads),
# offscreen, against the simulator where a test needs one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "${WP_JOBS:-4}"

runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
rm -rf build/screenshots
for suite in build/bin/ui_*_tests; do
  XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
    "$suite" --gtest_brief=1 --gtest_filter='*Screenshot*:*ContactSheet*:*LoadsTheCameraPage*'
done

mkdir -p docs/screenshots
rm -f docs/screenshots/*.png
cp build/screenshots/*.png docs/screenshots/
ls docs/screenshots
