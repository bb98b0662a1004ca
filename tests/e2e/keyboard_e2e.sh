#!/usr/bin/env bash
# Dovrani driven from the keyboard alone: the real program in a real window
# on a virtual X display, against the device simulator, without a single
# mouse event. An entry is created (Ctrl+N), written back (Ctrl+U),
# refreshed (Ctrl+R) and another deleted (Delete); the help opens with F1
# and closes with Escape. The results are read from the entry files and the
# simulator.
#
#   xvfb-run -a -s "-screen 0 1024x768x24" tests/e2e/keyboard_e2e.sh \
#       BUILD-DIR/app/dovrani BUILD-DIR/tools/dovrani-simulator
#
# Needs xdotool, ImageMagick (import, for the picture of a failure) and curl.
set -euo pipefail

program=$(realpath "${1:?usage: $0 DOVRANI SIMULATOR}")
simulator_program=$(realpath "${2:?usage: $0 DOVRANI SIMULATOR}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dovrani-keys.XXXXXX")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(realpath "$0")")/e2e_lib.sh"

# Keys for the main window: it is given the keyboard first, as a user
# would by switching to it.
keys() {
    take_keyboard "$main" || fail "the main window does not take the keyboard"
    xdotool key "$@"
}

window_shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# Presses the keys until the box titled $1 shows: while the check after a
# write still reads the adapter, the window takes no new command.
keys_for_box() {
    local title=$1; shift
    local try
    for try in 1 2 3 4 5 6 7 8 9 10; do
        keys "$@"
        until_true 1 window_shown "$title" && return 0
    done
    fail "the keys $* brought no \"$title\" box"
}

start_simulator
# One entry saved before: it is the list's first row.
printf '29064=kept\r\n' >"$work/Old.Sipura"

start_dovrani

step "create an entry: Ctrl+N"
device_upload "29064=first" || fail "the simulator refused an upload"
keys_for_box "Enter the name for this configuration" ctrl+n
answer "Enter the name for this configuration" Office
until_true 15 entry_holds Office first || fail "Office.Sipura was not written from the device"

step "write the entry back: End highlights \"Office\", Ctrl+U"
device_upload "29064=changed" || fail "the simulator refused an upload"
keys_for_box Confirm End ctrl+u
answer Confirm
until_true 15 device_shows first || fail "the device did not get Office back"

step "refresh the entry: Ctrl+R"
device_upload "29064=refreshed" || fail "the simulator refused an upload"
keys_for_box Confirm ctrl+r
answer Confirm
until_true 15 entry_holds Office refreshed || fail "Office.Sipura was not refreshed from the device"

step "delete an entry: Home highlights \"Old\", Delete"
keys_for_box Warning Home Delete
answer Warning
until_true 10 test ! -e "$work/Old.Sipura" || fail "Old.Sipura was not deleted"
[ -e "$work/Office.Sipura" ] || fail "Office.Sipura went with Old"

step "help: F1 opens it, Escape closes it"
keys F1
help=$(window_named Help) || true
[ -n "$help" ] || fail "F1 showed no help"
take_keyboard "$help" || fail "the help does not take the keyboard"
xdotool key Escape
until_true 10 no_window_named Help || fail "Escape did not close the help"

step "the window is still there"
kill -0 "$app" 2>/dev/null || fail "Dovrani ended"
echo "PASS"
