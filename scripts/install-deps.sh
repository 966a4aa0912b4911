#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Idempotent: does nothing when all is there.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  tcl8.6-dev tk8.6-dev libx11-dev
  libserialport-dev libmodbus-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps socat
  fonts-crosextra-carlito fontconfig
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
