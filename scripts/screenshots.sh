#!/usr/bin/env bash
# Pictures of the program's screens and windows, taken under Xvfb with the
# simulated demo phone attached:
#   scripts/screenshots.sh [--lang CODE]    CODE: en de es fr ja pt ru (default en)
# writes build/screenshots/CODE/NN-name.png. Settings and the log go to a
# temporary folder, so the user's own choices are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
LANG_CODE=en
while [ $# -gt 0 ]; do
  case "$1" in
    --lang) LANG_CODE=${2:?--lang needs a code}; shift 2 ;;
    --lang=*) LANG_CODE=${1#*=}; shift ;;
    *) echo "usage: scripts/screenshots.sh [--lang CODE]" >&2; exit 2 ;;
  esac
done
BUILD_DIR=${BUILD_DIR:-build}
cmake --build "$BUILD_DIR" --target phone-salvage-screenshots phonesim sv_string_tables sv_images
OUT="$PWD/$BUILD_DIR/screenshots/$LANG_CODE"
rm -rf "$OUT"
mkdir -p "$OUT"
PRIVATE=$(mktemp -d /tmp/phone-salvage-shots.XXXXXX)
trap 'rm -rf "$PRIVATE"' EXIT
XDG_CONFIG_HOME="$PRIVATE/config" XDG_STATE_HOME="$PRIVATE/state" XDG_CACHE_HOME="$PRIVATE/cache" \
PS_APP="$PWD/$BUILD_DIR/stage/bin/phone-salvage-screenshots" \
  xvfb-run -a -s "-screen 0 1280x800x24" ./scripts/launch.sh "$BUILD_DIR/stage" --demo --out "$OUT" --lang "$LANG_CODE"
echo "screenshots in $OUT"
