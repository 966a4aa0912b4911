#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Idempotent: does nothing when all is there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  tcl8.6-dev tk8.6-dev libx11-dev
  libserialport-dev libmodbus-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps socat evilwm
  clang-format python3
  fonts-crosextra-carlito fontconfig
)
# One query for all (it runs on every start of the tool): "<package> <status>" per known package.
installed=$'\n'$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)$'\n'
missing=()
for p in "${packages[@]}"; do
  if [[ $installed != *$'\n'"$p install ok installed"$'\n'* ]]; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # apt needs root: as another user go through sudo, and say plainly what is needed when that
  # is not possible either (apt's own lock error does not tell).
  need_root() {
    {
      echo "These Debian packages are missing: ${missing[*]}"
      echo "Installing them needs an administrator: have one run this line (in a root shell, or with sudo in front):"
      # One command, so that a sudo in front elevates the install as well as the update.
      echo "  sh -c 'apt-get update && apt-get install --no-install-recommends ${missing[*]}'"
    } >&2
    exit 1
  }
  as_root=()
  if [[ $(id -u) != 0 ]]; then
    command -v sudo >/dev/null 2>&1 || need_root
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
  fi
  # apt-get update prints nothing while it fetches: each step says first what it waits for, and
  # the install names each package as it is downloaded (-q, not -qq).
  apt_steps() {
    echo "Fetching apt's package lists (apt-get update) ..."
    "${as_root[@]}" apt-get update -qq || return 1
    echo "Downloading and installing them (apt-get install) ..."
    "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  }
  if ! apt_steps; then
    if ((${#as_root[@]})); then
      need_root
    fi
    echo "apt-get could not install: ${missing[*]}" >&2
    exit 1
  fi
fi
