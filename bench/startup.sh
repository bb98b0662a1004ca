#!/usr/bin/env bash
# Wall time from starting the real program to its window on the screen, with
# 10,000 entry files in the working directory, on a virtual X display.
#
#   xvfb-run -a bench/startup.sh build/app/dovrani [entries] [runs]
set -euo pipefail

program=$(realpath "$1")
entries=${2:-10000}
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/dir" "$work/config"
(cd "$work/dir" && for ((i = 0; i < entries; i++)); do printf 'Line1_Volume=5\n' >"Entry $i.Sipura"; done)

for ((run = 1; run <= runs; run++)); do
    start=$(date +%s%N)
    (cd "$work/dir" && XDG_CONFIG_HOME="$work/config" exec "$program" 2>/dev/null) &
    pid=$!
    until xdotool search --onlyvisible --name '^Dovrani$' >/dev/null 2>&1; do sleep 0.005; done
    shown=$(date +%s%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "run $run: $(( (shown - start) / 1000000 )) ms to the window shown ($entries entries)"
done
