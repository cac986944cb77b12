#!/usr/bin/env bash
# Installs what is missing, builds, and starts Phone Salvage.
# "./run.sh --demo" starts it with a simulated demo phone attached.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/bootstrap.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR"
exec ./scripts/launch.sh "$BUILD_DIR/stage" "$@"
