# Sourced by scripts that need an adb server of their own (the demo, the
# screenshots): private_adb_start ADB WORKDIR starts one on a free port and
# exports ANDROID_ADB_SERVER_PORT (and the variables that keep it from
# scanning USB, emulators and the network) for everything started after it;
# private_adb_stop ends it. A developer's own adb server, a test suite or a
# second demo may run at the same time.

private_adb_start() {
  local adb=$1 work=$2 port attempt answer
  export ADB_EMU=0 ADB_USB=0 ADB_MDNS=0 ANDROID_ADB_LOG_PATH="$work/adb.log"
  mkfifo "$work/adb-reply"
  for attempt in $(seq 40); do
    port=$((12000 + RANDOM % 4000))
    # The server writes "OK" to the reply pipe once it listens on the port;
    # when the port is taken it ends without a word. Only then is what
    # answers on the port known to be this server.
    ANDROID_ADB_SERVER_PORT=$port setsid "$adb" -L "tcp:localhost:$port" fork-server server \
      --reply-fd 3 3>"$work/adb-reply" </dev/null >/dev/null 2>&1 &
    PRIVATE_ADB_PID=$!
    answer=""
    read -r -t 20 answer <"$work/adb-reply" || true
    if [ "$answer" = "OK" ]; then
      export ANDROID_ADB_SERVER_PORT=$port
      return 0
    fi
    kill -9 "$PRIVATE_ADB_PID" 2>/dev/null || true
    wait "$PRIVATE_ADB_PID" 2>/dev/null || true
  done
  echo "no free port for a private adb server" >&2
  return 1
}

private_adb_stop() {
  [ -n "${PRIVATE_ADB_PID:-}" ] || return 0
  "$1" kill-server >/dev/null 2>&1 || kill "$PRIVATE_ADB_PID" 2>/dev/null || true
  PRIVATE_ADB_PID=""
}
