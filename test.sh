#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Extra arguments go to ctest, e.g. "./test.sh -L unit" for the fast tests.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/bootstrap.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR"
cd "$BUILD_DIR"
ctest --output-on-failure -j2 "$@"
