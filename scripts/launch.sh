#!/usr/bin/env bash
# Starts the staged application; with --demo, first starts a simulated phone
# and a private adb server that knows it. Everything started here is stopped
# when the application exits. Arguments after --demo go to the program;
# PS_APP names another program to start in its place (the screenshot tour).
set -euo pipefail
STAGE=$(cd "$1" && pwd); shift
DEMO=0
if [ "${1:-}" = "--demo" ]; then DEMO=1; shift; fi

APP=${PS_APP:-"$STAGE/bin/phone-salvage"}
if [ ! -x "$APP" ]; then
  echo "The application itself is not built yet; the device libraries and tools are in $STAGE."
  exit 0
fi
if [ "$DEMO" = 1 ]; then
  . "$(dirname "$0")/private-adb.sh"
  SIM="$STAGE/bin/phonesim"
  ADB="$STAGE/Resources/adb"
  DEMO_DIR=$(mktemp -d /tmp/phone-salvage-demo.XXXXXX)
  SIM_PID=""
  trap 'private_adb_stop "$ADB"; [ -z "$SIM_PID" ] || kill $SIM_PID 2>/dev/null || true; rm -rf "$DEMO_DIR"' EXIT
  private_adb_start "$ADB" "$DEMO_DIR"
  "$SIM" make-demo "$DEMO_DIR/phone" --profile xiaomi-10
  # The simulator picks a free port and says which: "phonesim: serving 127.0.0.1:PORT ...".
  mkfifo "$DEMO_DIR/sim-out"
  "$SIM" run "$DEMO_DIR/phone" --port 0 --control "$DEMO_DIR/control" >"$DEMO_DIR/sim-out" &
  SIM_PID=$!
  read -r -t 30 _ _ SERIAL _ <"$DEMO_DIR/sim-out"
  "$ADB" connect "$SERIAL" >/dev/null
  "$APP" "$@"
else
  exec "$APP" "$@"
fi
