#!/usr/bin/env bash
# check-owner.sh DIR: fails with one plain line, and the command that mends it, when the build
# folder DIR (or anything in it), or the source folder it would be made in, belongs to another
# user than the one running this: a build would fail half-way on a file it cannot write.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
me=$(id -un)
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
  owner=$(stat -c %U "$stranger")
  if [[ $(id -u) == 0 ]]; then
    echo "$dir belongs to $owner: run this script as $owner, without sudo (it asks for sudo itself" \
      "when packages are missing)." >&2
  else
    echo "$dir belongs to $owner, not to $me (a run as $owner made it): run  sudo chown -R $me: $PWD/$dir" \
      " and start again." >&2
  fi
  exit 1
fi
