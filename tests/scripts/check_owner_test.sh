#!/usr/bin/env bash
# scripts/check-owner.sh against a stand-in for id: a build folder made by another user stops the
# build with one line that names the owner and the command that mends it; root is told to run
# as the owner instead; the user's own folder, or none yet, passes. The cases of root run only
# as root (only root can give a folder to another user): as another user they are skipped.
source "$(dirname "$0")/test_lib.sh"
mkdir -p "$work/tree/scripts" "$work/tree/build/sub" "$work/bin"
cp "$root/scripts/check-owner.sh" "$work/tree/scripts/"
touch "$work/tree/build/sub/file"
owner=$(id -un)

# stub UID NAME: id answers as that user.
stub() {
  printf '#!/bin/bash\nif [[ $1 == -u ]]; then echo %s; else echo %s; fi\n' "$1" "$2" >"$work/bin/id"
  chmod +x "$work/bin/id"
}
run() {  # run DIR: sets out, rc
  out=$(PATH="$work/bin:$PATH" bash "$work/tree/scripts/check-owner.sh" "$1" 2>&1)
  rc=$?
}

checking "own folder"
stub "$(id -u)" "$owner"
run build; [[ $rc == 0 && -z $out ]] || fail "own folder: exit $rc, $out"
checking "no folder yet"
run build-new; [[ $rc == 0 ]] || fail "no folder yet: exit $rc, $out"

checking "a folder of another user"
stub 4242 alice
run build
[[ $rc != 0 ]] || fail "another user's folder passed"
[[ $out == *"build belongs to $owner, not to alice"* && $out == *"sudo chown -R alice: "* ]] ||
  fail "another user: message: $out"
[[ $(printf '%s\n' "$out" | wc -l) == 1 ]] || fail "more than one line: $out"

why="only root can give a folder to another user"
if as_root "root on a folder a user made" "$why"; then
  chown -R nobody "$work/tree/build"
  stub 0 root
  run build
  [[ $rc != 0 ]] || fail "root on a user's folder passed"
  [[ $out == *"run this script as nobody, without sudo"* ]] || fail "root: message: $out"
fi

# Root in a clone of another user, with no build folder yet or with one root made earlier:
# every script stops before it installs or builds anything, with the one line for a folder of
# another user, and leaves no folder behind.
if as_root "root in a clone of another user (run.sh, test.sh, build.sh, check-owner.sh)" "$why"; then
  clone=$work/clone
  mkdir -p "$clone/scripts"
  cp "$root/scripts/"*.sh "$clone/scripts/"
  for tool in cmake ninja apt-get dpkg-query sudo xvfb-run ctest clang-format; do
    printf '#!/bin/bash\necho "%s $*" >>"%s/ran"\n' "$tool" "$work" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
  done
  stub 0 root
  chown -R nobody "$clone"
  for script in run.sh test.sh "build.sh build" "check-owner.sh build"; do
    for made in none root; do
      rm -rf "$clone/build" "$work/ran"
      if [[ $made == root ]]; then mkdir "$clone/build"; fi
      out=$(cd "$clone" && PATH="$work/bin:$PATH" bash scripts/$script 2>&1)
      rc=$?
      what="root, $script in a clone of nobody, build folder: $made"
      [[ $rc != 0 ]] || fail "$what: passed"
      [[ $out == "$clone belongs to nobody: run this script as nobody, without sudo"* ]] || fail "$what: message: $out"
      [[ $(printf '%s\n' "$out" | wc -l) == 1 ]] || fail "$what: more than one line: $out"
      [[ ! -e $work/ran ]] || fail "$what: ran $(cat "$work/ran")"
      [[ $made == root || ! -e $clone/build ]] || fail "$what: made a build folder"
    done
  done
fi

finish "check-owner.sh: all cases passed"
