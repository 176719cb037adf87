#!/bin/sh
# Text components side by side: each velk binary given runs this game headless on the
# software device, ROUNDS (default 3) interleaved rounds; prints the RESULT lines with
# the binary, round and load.
# Usage: run.sh ROUNDS VELK_BINARY...
set -e
ROUNDS=$1; shift
HERE=$(cd "$(dirname "$0")" && pwd)
T=$(mktemp -d /tmp/text-components.XXXXXX)
trap 'rm -rf "$T"' EXIT INT TERM
for r in $(seq "$ROUNDS"); do
  for binary in "$@"; do
    velk=$(realpath "$binary")
    rm -rf "$T/game"; cp -r "$HERE" "$T/game"; mkdir -p "$T/game/data/fonts" "$T/run"
    cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$T/game/data/fonts/dejavu.ttf"
    load=$(cut -d' ' -f1 /proc/loadavg)
    (cd "$T/game" && HOME=$T/run XDG_DATA_HOME=$T/run XDG_RUNTIME_DIR=$T/run SDL_VIDEODRIVER=dummy \
      SDL_AUDIODRIVER=dummy timeout 600 "$velk" >/dev/null 2>&1) || echo "$velk exit status $?" >&2
    grep -a 'RESULT ' "$T/game/user/log.txt" | tr -d '\r' | awk 1 | sed "s|^.*RESULT |$binary |; s|\$| round=$r load=$load|"
  done
done
