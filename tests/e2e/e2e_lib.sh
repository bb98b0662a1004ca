# The pieces both real-window tests use: failing with a picture of the
# screen, waiting, finding windows, answering boxes from the keyboard, and
# reading the device simulator and the entry files. Sourced by the tests,
# which set program, simulator_program and scratch.

fail() {
    echo "FAIL: $*" >&2
    if import -window root "$PWD/$(basename "$0" .sh)-failure.png" 2>/dev/null; then
        echo "The screen at the failure: $PWD/$(basename "$0" .sh)-failure.png" >&2
    fi
    echo "--- Dovrani's output:" >&2
    cat "$scratch/dovrani.out" >&2 || true
    exit 1
}

step() { echo "== $*"; }

# until SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds; fails after SECONDS.
until_true() {
    local limit=$(($1 * 10)); shift
    local i
    for ((i = 0; i < limit; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# The window with this exact title, once it is on the screen.
window_named() {
    timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | awk 'NR == 1' 
}

no_window_named() {
    ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1
}

# no_box_for SECONDS TITLE...: none of the boxes shows up for that long.
no_box_for() {
    local limit=$(($1 * 10)); shift
    local i title
    for ((i = 0; i < limit; i++)); do
        for title in "$@"; do
            no_window_named "$title" || return 1
        done
        sleep 0.1
    done
}

# Gives the window the keyboard and waits until it has it.
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
take_keyboard() {
    timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null && until_true 10 has_keyboard "$1"
}

# How many windows of Dovrani are on the screen (its menus among them).
shown_windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }

# Answers the box titled $1, once it is shown and has the keyboard: types $2
# when given, then presses Return (the default button); waits for the box
# to close.
answer() {
    local title=$1 text=${2:-}
    local box
    box=$(window_named "$title") || true
    [ -n "$box" ] || fail "no \"$title\" box"
    take_keyboard "$box" || fail "the \"$title\" box does not take the keyboard"
    if [ -n "$text" ]; then
        xdotool type --delay 50 "$text"
    fi
    xdotool key Return
    until_true 10 no_window_named "$title" || fail "the \"$title\" box stays open"
}

# The device simulator: its page, and an upload as the adapter's own web
# page would send it.
device_page() { curl -sf --max-time 5 "http://127.0.0.1:$port/admin/advanced"; }
device_upload() { curl -sf --max-time 5 --data "$1" "http://127.0.0.1:$port/admin/asipura.spa" >/dev/null; }
device_shows() {
    local page
    page=$(device_page) && grep -qF "name=\"29064\" value=\"$1\"" <<<"$page"
}
# Entry files have one field a line, each ending in CR LF.
entry_holds() { grep -qxF "29064=$2"$'\r' "$work/$1.Sipura" 2>/dev/null; }

# A drag with the left button, as a hand makes it: press, a few moves on the
# way, release.
drag() {
    local x1=$1 y1=$2 x2=$3 y2=$4
    xdotool mousemove "$x1" "$y1"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.2
    local i
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((x1 + (x2 - x1) * i / 8)) $((y1 + (y2 - y1) * i / 8))
        sleep 0.1
    done
    xdotool mousemove "$x2" "$y2"
    sleep 0.2
    xdotool mouseup 1
}

# The scratch folder, the device simulator and Dovrani, started in that
# order by the test and ended by cleanup on the way out. The test sets
# program, simulator_program and scratch first.
simulator=
app=
work=$scratch/work
mkdir "$work" "$scratch/config"

cleanup() {
    local pid
    for pid in "$app" "$simulator"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts the device simulator on a free port; sets simulator and port.
start_simulator() {
    step "device simulator"
    "$simulator_program" 0 >"$scratch/simulator.out" 2>&1 &
    simulator=$!
    port_line() { head -n 1 "$scratch/simulator.out" | grep -q '^Listening on 127.0.0.1:'; }
    until_true 10 port_line || fail "the device simulator did not start"
    port=$(head -n 1 "$scratch/simulator.out")
    port=${port##*:}
}

# Starts Dovrani in $work, pointed at the simulator, on the real X display;
# sets app and main (its window, whose title names the adapter).
start_dovrani() {
    printf '[Device]\nBaseURL=127.0.0.1:%s\n' "$port" >"$scratch/config/Dovrani.ini"
    step "Dovrani"
    (cd "$work" && QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$scratch/config" exec "$program") >"$scratch/dovrani.out" 2>&1 &
    app=$!
    main=$(window_named "Dovrani — 127.0.0.1:$port") || true
    [ -n "$main" ] || fail "the main window did not show, or its title does not name the adapter"
    sleep 0.5
}
