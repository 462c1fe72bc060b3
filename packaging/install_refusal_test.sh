#!/usr/bin/env bash
# An install into a prefix that cannot take every file stops before the first file is
# copied, naming the folder. Here share/ takes files and bin/ does not, so an install that
# only found out at the program would leave the icons and metainfo behind.
#   install_refusal_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/prefix
mkdir -p "$prefix/bin" "$prefix/share"
chmod 777 "$prefix/share"
chmod 555 "$prefix/bin"

# Root may write anywhere: the install runs as nobody, who can read the build but not bin/.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  if ! "${as_user[@]}" test -r "$build/cmake_install.cmake"; then
    echo "skipped: nobody cannot read $build"
    exit 77
  fi
fi

if "${as_user[@]}" cmake --install "$build" --prefix "$prefix" >"$work/out" 2>&1; then
  echo "FAIL: the install into a prefix with a read-only bin/ succeeded"; exit 1
fi
if ! grep -q "$prefix/bin is not writable" "$work/out"; then
  echo "FAIL: the refusal does not name the folder:"; cat "$work/out"; exit 1
fi
left=$(find "$prefix" -mindepth 1 ! -path "$prefix/bin" ! -path "$prefix/share")
if [ -n "$left" ]; then
  echo "FAIL: the refused install left files behind:"; echo "$left"; exit 1
fi
echo "ok: refused before copying anything: $(grep -o 'Cannot install.*writable' "$work/out")"
