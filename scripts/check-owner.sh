#!/usr/bin/env bash
# check-owner.sh DIR: fails with one plain line, and the command that mends it, when the build
# folder DIR (or anything in it), or the source folder it would be made in, belongs to another
# user than the one running this: a build would fail half-way on a file it cannot write, or
# (as root) leave files the owner cannot write.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
me=$(id -un)
# what OWNER: the one line for a folder of another user.
foreign() {
  if [[ $(id -u) == 0 ]]; then
    echo "$1 belongs to $2: run this script as $2, without sudo (it asks for sudo itself" \
      "when packages are missing)." >&2
  else
    echo "$1 belongs to $2, not to $me (a run as $2 made it): run  sudo chown -R $me: $PWD/$1" \
      " and start again." >&2
  fi
  exit 1
}
# Root in a user's clone would build files that user cannot write.
if [[ $(id -u) == 0 && $(stat -c %u .) != 0 ]]; then
  foreign "$PWD" "$(stat -c %U .)"
fi
if [[ ! -e $dir ]]; then
  if [[ ! -w . ]]; then
    echo "This folder ($PWD) belongs to $(stat -c %U .), not to $me: clone it again as $me," \
      "or run: sudo chown -R $me: $PWD" >&2
    exit 1
  fi
  exit 0
fi
stranger=$(find "$dir" ! -user "$(id -u)" -print -quit 2>/dev/null || true)
if [[ -n $stranger ]]; then
  foreign "$dir" "$(stat -c %U "$stranger")"
fi
