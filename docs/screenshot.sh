#!/usr/bin/env bash
# Takes docs/main-window.png: Dovrani on a virtual X display, in a scratch
# working directory with a few entries.
#
#   xvfb-run -a -s "-screen 0 800x600x24" docs/screenshot.sh build/app/dovrani
set -euo pipefail

program=$(realpath "$1")
out=$(cd "$(dirname "$0")" && pwd)/main-window.png
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/dir" "$work/config"
for name in "Home office" "Holiday house" "Factory defaults" "Test bench"; do
    : >"$work/dir/$name.Sipura"
done

(cd "$work/dir" && XDG_CONFIG_HOME="$work/config" exec "$program" 2>/dev/null) &
pid=$!
until window=$(xdotool search --onlyvisible --name '^Dovrani$' 2>/dev/null); do sleep 0.05; done
sleep 0.5
import -window "$window" -strip "$out"
echo "$out"
