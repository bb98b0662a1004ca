#!/usr/bin/env bash
# Takes docs/main-window.png: Dovrani on a virtual X display against the
# device simulator, in a scratch working directory with a few entries read
# from it and an Adapters.list of one adapter, backed up with Ctrl+B so that
# the status line has something to say, and "Home office" chosen.
#
#   xvfb-run -a -s "-screen 0 1024x768x24" docs/screenshot.sh build
set -euo pipefail

build=$(realpath "$1")
out=$(cd "$(dirname "$0")" && pwd)/main-window.png
work=$(mktemp -d)
pid= simulator=
trap 'kill $pid $simulator 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/dir" "$work/config"

"$build/tools/dovrani-simulator" 0 >"$work/simulator.out" &
simulator=$!
until line=$(head -n 1 "$work/simulator.out") && [ -n "$line" ]; do sleep 0.05; done
address=127.0.0.1:${line##*:}
cd "$work/dir"
for name in "Home office" "Holiday house" "Factory defaults" "Test bench"; do
    "$build/cli/dovrani-cli" fetch "$address" "$name" >/dev/null
done
echo "front $address" >Adapters.list
printf '[Device]\nBaseURL=%s\nPage=/admin/advanced\n' "$address" >"$work/config/Dovrani.ini"

XDG_CONFIG_HOME="$work/config" "$build/app/dovrani" >/dev/null 2>&1 &
pid=$!
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Dovrani' | head -n 1)
sleep 1
xdotool windowfocus --sync "$window"
sleep 0.3
xdotool key ctrl+b     # Back Up All; its result box closes with Enter
sleep 2
xdotool key Return
sleep 1
xdotool mousemove --window "$window" 60 58 click 1   # the third row, "Home office"
xdotool mousemove --window "$window" 200 200
sleep 0.5
import -window "$window" -strip "$out"
echo "$out"
