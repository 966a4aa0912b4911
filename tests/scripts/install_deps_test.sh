#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg-query, id, sudo and apt-get: as root it
# calls apt-get itself, as another user through sudo, and without a way to root it says plainly
# what is needed instead of apt's lock error: one line for an administrator, which updates and
# installs as root whether it is run as root or with sudo in front.
source "$(dirname "$0")/test_lib.sh"
script=$root/scripts/install-deps.sh

# stubs DIR UID INSTALLED SUDO: SUDO is "ok", "refused" or "none".
stubs() {
  local dir=$1 uid=$2 installed=$3 sudo=$4
  mkdir -p "$dir"
  local tool
  for tool in grep env sh; do ln -sf "$(command -v $tool)" "$dir/$tool"; done
  printf '#!/bin/bash\necho %s\n' "$uid" >"$dir/id"
  if [[ $installed == yes ]]; then
    # dpkg-query -W -f=FORMAT PACKAGE...: one "<package> <status>" line each.
    printf '#!/bin/bash\nshift 2\nfor p in "$@"; do echo "$p install ok installed"; done\n' >"$dir/dpkg-query"
  else
    printf '#!/bin/bash\nexit 1\n' >"$dir/dpkg-query"
  fi
  cat >"$dir/apt-get" <<STUB
#!/bin/bash
if [[ \${AS_ROOT:-} != 1 && $uid != 0 ]]; then
  echo "E: Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)" >&2
  exit 100
fi
echo "apt-get \$*" >>"$dir/log"
STUB
  case $sudo in
    ok) printf '#!/bin/bash\necho "sudo $*" >>"%s/log"\nexport AS_ROOT=1\nexec "$@"\n' "$dir" >"$dir/sudo" ;;
    refused) printf '#!/bin/bash\necho "user is not in the sudoers file." >&2\nexit 1\n' >"$dir/sudo" ;;
  esac
  chmod +x "$dir"/*
}

run() {  # run DIR: runs the script with only DIR on PATH; sets out, err, rc
  local dir=$1
  out=$(PATH="$dir" /bin/bash "$script" 2>"$dir/err")
  rc=$?
  err=$(cat "$dir/err")
  log=$(cat "$dir/log" 2>/dev/null)
}

# Root: apt-get directly.
stubs "$work/root" 0 no none; run "$work/root"
[[ $rc == 0 ]] || fail "root: exit $rc ($err)"
[[ $log == *"apt-get install"*tk8.6-dev* ]] || fail "root: apt-get install not run: $log"
# apt-get update prints nothing for a while: each step is named before it runs.
[[ $out == *"(apt-get update) ..."*"(apt-get install) ..."* ]] || fail "root: the steps are not named: $out"

# A user with sudo: apt-get through sudo.
stubs "$work/sudo" 1000 no ok; run "$work/sudo"
[[ $rc == 0 ]] || fail "sudo: exit $rc ($err)"
[[ $log == *"sudo env DEBIAN_FRONTEND=noninteractive apt-get install"* ]] || fail "sudo: apt-get not run through sudo: $log"

# A user without sudo: a plain message, apt-get never tried.
stubs "$work/nosudo" 1000 no none; run "$work/nosudo"
[[ $rc != 0 ]] || fail "no sudo: exit 0"
[[ -z $log ]] || fail "no sudo: apt-get ran: $log"
[[ $err == *"needs an administrator"* && $err == *xvfb* ]] || fail "no sudo: message: $err"
# Only the administrator's line: running the script as root would build files the user cannot write.
[[ $err != *"as root"* && $err != *"Run this script"* ]] || fail "no sudo: message sends to root: $err"
# On a fresh system apt knows no packages until its lists are fetched: the line to run says so.
[[ $err == *"apt-get update && apt-get install "*xvfb* ]] || fail "no sudo: no apt-get update before the install: $err"
# The administrator's line, run as root and with sudo in front (by a user whom sudo lets in):
# both the update and the install run as root, the update first, and the install leaves out the
# recommended packages as the script's own does.
line=$(sed -n 's/^  //p' <<<"$err")
for how in "root 0 none" "sudo 1000 ok"; do
  read -r name uid sudo <<<"$how"
  dir=$work/admin-$name
  stubs "$dir" "$uid" no "$sudo"
  prefix=
  if [[ $name == sudo ]]; then prefix="sudo "; fi
  out=$(PATH="$dir" /bin/bash -c "$prefix$line" 2>&1)
  rc=$?
  calls=$(grep '^apt-get' "$dir/log" 2>/dev/null)
  [[ $rc == 0 && $calls == "apt-get update"$'\n'"apt-get install --no-install-recommends "*xvfb* ]] ||
    fail "the administrator's line as $name ($prefix$line): exit $rc, apt-get calls: $calls, $out"
done

# A user whom sudo refuses: the same plain message.
stubs "$work/refused" 1000 no refused; run "$work/refused"
[[ $rc != 0 ]] || fail "sudo refused: exit 0"
[[ $err == *"needs an administrator"* ]] || fail "sudo refused: message: $err"

# Everything there: nothing to do, whoever runs it.
stubs "$work/done" 1000 yes none; run "$work/done"
[[ $rc == 0 && -z $log ]] || fail "nothing missing: exit $rc, log $log, $err"

finish "install-deps.sh: all cases passed"
