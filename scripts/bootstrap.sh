#!/usr/bin/env bash
# Installs the Debian packages this project needs to build, test and run.
# Idempotent: packages already present are skipped, and apt-get update runs
# only when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # libraries
  libsqlite3-dev sqlite3 libusb-1.0-0-dev libcurl4-openssl-dev libplist-dev libsodium-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libsystemd-dev zlib1g-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-l10n-tools shared-mime-info
  # the phone bridge
  adb
  # the phone programs: static cross builds, service.apk made and signed with
  # Debian's Android tools (keytool comes with the Java runtime they pull in),
  # ARM builds tested under user-mode emulation
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static
  aapt android-framework-res libsmali-java zipalign apksigner
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libumockdev-dev umockdev dbus-daemon
  e2fsprogs dosfstools mtools ffmpeg testdisk zip unzip xvfb xauth
  nginx openssl python3 minisign
  # screenshots of the Japanese screens
  fonts-noto-cjk
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
