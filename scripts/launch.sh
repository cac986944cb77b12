#!/usr/bin/env bash
# Starts the staged application; with --demo, first starts a simulated phone
# and a private adb server that knows it. Everything started here is stopped
# when the application exits.
set -euo pipefail
STAGE=$(cd "$1" && pwd); shift
DEMO=0
[ "${1:-}" = "--demo" ] && DEMO=1

APP="$STAGE/bin/phone-salvage"
if [ ! -x "$APP" ]; then
  echo "The application itself is not built yet; the device libraries and tools are in $STAGE."
  exit 0
fi
if [ "$DEMO" = 1 ]; then
  SIM="$STAGE/bin/phonesim"
  DEMO_DIR=$(mktemp -d /tmp/phone-salvage-demo.XXXXXX)
  export ANDROID_ADB_SERVER_PORT=${ANDROID_ADB_SERVER_PORT:-15037} ADB_EMU=0 ADB_USB=0 ADB_MDNS=0
  "$SIM" make-demo "$DEMO_DIR/phone" --profile xiaomi-10
  "$SIM" run "$DEMO_DIR/phone" --port 16555 --control "$DEMO_DIR/control" &
  SIM_PID=$!
  trap '"$STAGE/Resources/adb" kill-server >/dev/null 2>&1 || true; kill $SIM_PID 2>/dev/null || true; rm -rf "$DEMO_DIR"' EXIT
  "$STAGE/Resources/adb" start-server >/dev/null
  "$STAGE/Resources/adb" connect 127.0.0.1:16555 >/dev/null
  "$APP"
else
  exec "$APP"
fi
