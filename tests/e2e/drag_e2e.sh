#!/usr/bin/env bash
# Dovrani driven as a user drives it: the real program in a real window on a
# virtual X display, against the device simulator, with real mouse input.
# Every command is started by a drag (a version is restored from the entry's
# context menu, and Ctrl+U writes the entry clicked, not the one the pointer
# passed over) and every question answered from the keyboard, the details
# of the preview before a write included; the results
# are read from the entry files, their versions and the simulator.
#
#   xvfb-run -a -s "-screen 0 1024x768x24" tests/e2e/drag_e2e.sh \
#       BUILD-DIR/app/dovrani BUILD-DIR/tools/dovrani-simulator
#
# Needs xdotool, ImageMagick (import, convert) and curl. The screen must have
# 24-bit colour: the entry list is found by its colour.
set -euo pipefail

program=$(realpath "${1:?usage: $0 DOVRANI SIMULATOR}")
simulator_program=$(realpath "${2:?usage: $0 DOVRANI SIMULATOR}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dovrani-e2e.XXXXXX")
# shellcheck source=e2e_lib.sh
source "$(dirname "$(realpath "$0")")/e2e_lib.sh"

start_simulator

# One entry saved before: it is the list's first row.
printf '29064=kept\r\n' >"$work/Old.Sipura"

start_dovrani

# Where things are, read from the window: its geometry, and the top of the
# entry list's rows where the list's colour #C1E0FF begins below the menu.
eval "$(xdotool getwindowgeometry --shell "$main")"
left=$X top=$Y width=$WIDTH height=$HEIGHT
xdotool mousemove 0 0
list_column=$((width - 131 - 8))
rows_top=
find_rows_top() {
    import -window "$main" "$scratch/window.png" 2>/dev/null || return 1
    rows_top=$(convert "$scratch/window.png" +repage -crop "1x${height}+${list_column}+0" +repage txt:- |
        awk -F'[,:]' '!found && /#C1E0FF/ { print $2; found = 1 }')
    [ -n "$rows_top" ]
}
until_true 10 find_rows_top || fail "no entry list in the window"

# The panel on the right, 131 wide above the 19-high status line: the waste
# bin 37x41 at (48, 32) from its top; the device picture 65x41 and "New File"
# 65x33 kept 109 and 53 above its bottom.
panel_left=$((left + width - 131))
panel_bottom=$((top + height - 19))
bin_x=$((panel_left + 48 + 18)) bin_y=$((top + rows_top + 32 + 20))
device_x=$((panel_left + 35 + 32)) device_y=$((panel_bottom - 109 + 20))
newfile_x=$((panel_left + 35 + 32)) newfile_y=$((panel_bottom - 53 + 16))
row_x=$((left + 40))
row_y() { echo $((top + rows_top + 16 * $1 + 8)); }

step "create an entry: the device picture onto \"New File\""
device_upload "29064=first" || fail "the simulator refused an upload"
drag "$device_x" "$device_y" "$newfile_x" "$newfile_y"
answer "Enter the name for this configuration" Office
until_true 15 entry_holds Office first || fail "Office.Sipura was not written from the device"
[ "$(wc -l <"$work/Office.Sipura")" -gt 100 ] || fail "Office.Sipura does not hold the device's fields"

step "write the entry back: \"Office\" onto the device picture, its preview read from the keyboard"
device_upload "29064=changed" || fail "the simulator refused an upload"
device_shows changed || fail "the simulator did not take the change"
drag "$row_x" "$(row_y 1)" "$device_x" "$device_y"
# The question comes with the preview: Alt+D shows the details, Escape
# closes them, and Return answers Yes.
box=$(window_named Confirm) || true
[ -n "$box" ] || fail "no \"Confirm\" box"
take_keyboard "$box" || fail "the \"Confirm\" box does not take the keyboard"
xdotool key alt+d
details=$(window_named "Office and the adapter") || true
[ -n "$details" ] || fail "the question has no details of what the write would change"
take_keyboard "$details" || fail "the details do not take the keyboard"
xdotool key Escape
until_true 10 no_window_named "Office and the adapter" || fail "the details stay open"
answer Confirm
until_true 15 device_shows first || fail "the device did not get Office back"

step "refresh the entry: the device picture onto \"Office\""
device_upload "29064=refreshed" || fail "the simulator refused an upload"
drag "$device_x" "$device_y" "$row_x" "$(row_y 1)"
answer Confirm
until_true 15 entry_holds Office refreshed || fail "Office.Sipura was not refreshed from the device"

step "a refused drop: \"Office\" onto the entry \"Old\""
drag "$row_x" "$(row_y 1)" "$row_x" "$(row_y 0)"
# Watched for three seconds: a box that comes late counts too.
no_box_for 3 Confirm Warning "Enter the name for this configuration" ||
    fail "the refused drop asked a question"
entry_holds Old kept || fail "the refused drop changed Old.Sipura"
entry_holds Office refreshed || fail "the refused drop changed Office.Sipura"
device_shows refreshed || fail "the refused drop changed the device"

step "keys act on the entry clicked: click \"Old\", pass over \"Office\" and off the list, Ctrl+U"
xdotool mousemove "$row_x" "$(row_y 0)"
sleep 0.2
xdotool click 1
sleep 0.2
xdotool mousemove "$row_x" "$(row_y 1)"
sleep 0.2
xdotool mousemove "$((panel_left + 10))" "$((top + rows_top + 150))"
sleep 0.2
take_keyboard "$main" || fail "the main window does not take the keyboard"
xdotool key ctrl+u
box=$(window_named Confirm) || true
[ -n "$box" ] || fail "Ctrl+U asked nothing"
answer Confirm
until_true 15 device_shows kept || fail "Ctrl+U did not write the entry clicked, \"Old\""
entry_holds Office refreshed || fail "Ctrl+U changed Office.Sipura"

step "delete an entry: \"Old\" onto the waste bin"
drag "$row_x" "$(row_y 0)" "$bin_x" "$bin_y"
answer Warning
until_true 10 test ! -e "$work/Old.Sipura" || fail "Old.Sipura was not deleted"
[ -e "$work/Office.Sipura" ] || fail "Office.Sipura went with Old"

step "restore a version: right click on \"Office\", Versions..., Restore"
# The refresh kept what Office held before it as a version.
versions_hold() { grep -qxF "29064=$1"$'\r' "$work"/Versions/Office.Sipura/*.Sipura 2>/dev/null; }
versions_hold first || fail "the refresh kept no version of Office"
xdotool mousemove "$row_x" "$(row_y 0)"
windows=$(shown_windows)
xdotool click 3
menu_shown() { [ "$(shown_windows)" -gt "$windows" ]; }
until_true 10 menu_shown || fail "no menu came on the right click"
# The menu has the keyboard: the third item is "Versions...".
xdotool key Down Down Down Return
answer "Versions of Office"   # Restore is the default button
answer Confirm
until_true 10 entry_holds Office first || fail "Office.Sipura was not restored"
versions_hold refreshed || fail "the restore kept no version of what Office held"

step "the window is still there"
kill -0 "$app" 2>/dev/null || fail "Dovrani ended"
xdotool search --onlyvisible --name "^Dovrani — 127.0.0.1:$port\$" >/dev/null || fail "the main window is gone"
echo "PASS"
