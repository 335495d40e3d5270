#!/usr/bin/env bash
# Installs what the build needs (Debian packages) when it is missing, then configures and builds.
# Usage: scripts/setup.sh BUILD_DIR [extra cmake arguments...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?build folder}"
shift

# fonts-wine and fonts-liberation: faces with the metrics of those the windows were designed in
# (MS Sans Serif, Tahoma, Arial), so that their texts fit.
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev libxcb1-dev libmodbus-dev
          libgtest-dev libgmock-dev socat mbpoll fonts-wine fonts-liberation)
# A build with the tests runs some beside a screen reader: on an X display of their own (xvfb),
# with the accessibility bus (dbus-daemon) and its registry (at-spi2-core), keys sent by xdotool.
for arg in "$@"; do
  if [ "$arg" = "-DCALIVO_TESTS=ON" ]; then packages+=(xvfb xdotool dbus-daemon at-spi2-core); fi
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

# CALIVO_JOBS caps the parallel compile jobs (several builds sharing one machine).
jobs="${CALIVO_JOBS:-$(nproc)}"
cmake -S "$here" -B "$build" -G Ninja "$@"
cmake --build "$build" -j "$jobs"
