#!/usr/bin/env bash
# Wall time from starting the real program to its window on the screen, on a
# virtual X display: a working directory of one entry against one of many
# entry files with an Adapters.list naming a tenth as many adapters (each
# one's entry among the files), the two started in turn; the medians and
# their ratio.
#
#   xvfb-run -a bench/startup.sh build/app/dovrani [entries] [runs] [adapters]
set -euo pipefail

program=$(realpath "$1")
entries=${2:-10000}
runs=${3:-5}
adapters=${4:-$((entries / 10))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/one" "$work/many" "$work/config"
printf 'Line1_Volume=5\n' >"$work/one/Entry-0.Sipura"
(cd "$work/many" && for ((i = 0; i < entries; i++)); do printf 'Line1_Volume=5\n' >"Entry-$i.Sipura"; done)
# The listed adapters' entries are spread over the folder.
for ((i = 0; i < adapters; i++)); do
    printf 'Entry-%d 10.%d.%d.%d\n' $((i * entries / adapters)) $((i / 62500 % 250)) $((i / 250 % 250)) $((i % 250 + 1))
done >"$work/many/Adapters.list"

# Milliseconds from the start of the program in folder $1 to its window shown.
time_start() {
    local start shown pid
    start=$(date +%s%N)
    (cd "$1" && XDG_CONFIG_HOME="$work/config" exec "$program" 2>/dev/null) &
    pid=$!
    until xdotool search --onlyvisible --name '^Dovrani$' >/dev/null 2>&1; do sleep 0.005; done
    shown=$(date +%s%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo $(((shown - start) / 1000000))
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

: >"$work/one.ms"
: >"$work/many.ms"
for ((run = 1; run <= runs; run++)); do
    one=$(time_start "$work/one")
    many=$(time_start "$work/many")
    echo "run $run: $one ms (1 entry), $many ms ($entries entries, $adapters listed adapters)"
    echo "$one" >>"$work/one.ms"
    echo "$many" >>"$work/many.ms"
done
one=$(median <"$work/one.ms")
many=$(median <"$work/many.ms")
echo "median: $one ms (1 entry), $many ms ($entries entries, $adapters listed adapters)"
awk -v one="$one" -v many="$many" 'BEGIN { printf "ratio: %.1f (goal: at most 3)\n", many / one }'
