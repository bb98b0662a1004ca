#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree into a scratch
# folder, unpacks it there and checks what it installs where, that the menu
# entry and the AppStream metadata validate, that lintian finds no error or
# warning, and that apt can resolve what the package depends on. Installs nothing and leaves nothing behind.
#
#   package_test.sh --build-dir DIR --app-id ID --icon-sizes 16,24,...
#                   --program NAME... [--man-page NAME.1.gz...]
set -euo pipefail

build_dir= app_id= icon_sizes=
programs=() man_pages=()
while [ $# -gt 0 ]; do
    case $1 in
        --build-dir) build_dir=$2 ;;
        --app-id) app_id=$2 ;;
        --icon-sizes) icon_sizes=$2 ;;
        --program) programs+=("$2") ;;
        --man-page) man_pages+=("$2") ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift 2
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d)
# CPack's install step writes the list of installed files into the build
# folder; put back what was there before.
manifest=$build_dir/install_manifest.txt
if [ -e "$manifest" ]; then cp -p "$manifest" "$scratch/install_manifest.txt"; fi
restore() {
    if [ -e "$scratch/install_manifest.txt" ]; then
        cp -p "$scratch/install_manifest.txt" "$manifest"
    else
        rm -f "$manifest"
    fi
    rm -rf "$scratch"
}
trap restore EXIT

echo "Building the package"
if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
debs=("$scratch"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: expected one .deb, found: ${debs[*]}"
    exit 1
fi
deb=${debs[0]}
echo "Built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

root=$scratch/root
dpkg-deb -x "$deb" "$root"

# Exactly these files, no more: a stray build product or a file in the wrong
# folder shows here.
expected=()
for program in "${programs[@]}"; do expected+=("usr/bin/$program"); done
for page in "${man_pages[@]}"; do expected+=("usr/share/man/man1/$page"); done
expected+=("usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml")
expected+=("usr/share/doc/dovrani/copyright" "usr/share/doc/dovrani/changelog.gz")
units=()
if printf '%s\n' "${programs[@]}" | grep -qx dovrani-cli; then
    units=(usr/lib/systemd/system/dovrani-backup.service usr/lib/systemd/system/dovrani-backup.timer)
    expected+=("${units[@]}" usr/lib/sysusers.d/dovrani.conf etc/default/dovrani)
fi
IFS=, read -r -a sizes <<<"$icon_sizes"
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
if ! diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -printf '%P\n' | sort) \
        >"$scratch/files.diff"; then
    fail "the package's files differ from the expected ones (< expected, > in the package):"
    cat "$scratch/files.diff"
fi

for program in "${programs[@]}"; do
    binary=$root/usr/bin/$program
    [ -f "$binary" ] || continue
    [ -x "$binary" ] || fail "$program is not executable"
    file -b "$binary" | grep -q '^ELF .* executable' || fail "$program is not an ELF executable: $(file -b "$binary")"
    if readelf -d "$binary" | grep -Eq 'R(UN)?PATH'; then
        fail "$program keeps a library search path: $(readelf -d "$binary" | grep -E 'R(UN)?PATH')"
    fi
done

# The command-line program runs from the package.
if [ -x "$root/usr/bin/dovrani-cli" ]; then
    if ! "$root/usr/bin/dovrani-cli" --help >"$scratch/help.txt" 2>&1 || [ ! -s "$scratch/help.txt" ]; then
        fail "dovrani-cli --help: $(cat "$scratch/help.txt")"
    fi
fi

# The nightly backup's units: valid as systemd reads them, the timer not
# enabled by the package, its settings file kept as the admin's own.
if [ ${#units[@]} -gt 0 ]; then
    if command -v systemd-analyze >/dev/null; then
        # As installed, but running the package's own dovrani-cli (verify
        # checks that the command is there); manual pages not looked up.
        mkdir "$scratch/units"
        for unit in "${units[@]}"; do
            sed "s#/usr/bin/dovrani-cli#$root/usr/bin/dovrani-cli#" "$root/$unit" >"$scratch/units/${unit##*/}"
        done
        if systemd-analyze verify --man=no "$scratch"/units/* >"$scratch/units.log" 2>&1 &&
                ! grep -q . "$scratch/units.log"; then
            echo "systemd-analyze verify finds nothing in the backup's units"
        else
            fail "systemd-analyze verify: $(cat "$scratch/units.log")"
        fi
    else
        echo "SKIP: systemd-analyze is not installed; the backup's units are not verified"
    fi
    grep -qx 'Persistent=true' "$root/${units[1]}" || fail "the timer is not persistent"
    grep -q '^RandomizedDelaySec=' "$root/${units[1]}" || fail "the timer has no randomised delay"
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null | grep -qx /etc/default/dovrani ||
        fail "/etc/default/dovrani is not a conffile"
fi

for page in "${man_pages[@]}"; do
    manual=$root/usr/share/man/man1/$page
    [ -f "$manual" ] || continue
    gzip -t "$manual" 2>/dev/null || fail "the manual page $page is not gzip-compressed"
done

for size in "${sizes[@]}"; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$icon" ] || continue
    file -b "$icon" | grep -q "^PNG image data, $size x $size, .*RGBA" ||
        fail "icon at $size: $(file -b "$icon")"
done

desktop=$root/usr/share/applications/$app_id.desktop
if [ -f "$desktop" ]; then
    # Hints too: a clean menu entry gives no output at all.
    if ! desktop-file-validate "$desktop" >"$scratch/desktop.log" 2>&1 || [ -s "$scratch/desktop.log" ]; then
        fail "desktop-file-validate: $(cat "$scratch/desktop.log")"
    fi
    grep -qx "Exec=dovrani" "$desktop" || fail "the menu entry does not start dovrani"
    grep -qx "Icon=$app_id" "$desktop" || fail "the menu entry does not name the icon $app_id"
fi

metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
if [ -f "$metainfo" ]; then
    # Strict: the notes count too, but the one that doubts the id, the reverse
    # of a name under .invalid on purpose, a domain no one can own.
    strict=(--no-net --strict --override=cid-maybe-not-rdns=pedantic)
    appstreamcli validate "${strict[@]}" "$metainfo" >"$scratch/metainfo.log" 2>&1 ||
        fail "appstreamcli validate: $(cat "$scratch/metainfo.log")"
    # The metadata, the menu entry and the icon as the software centres see them.
    appstreamcli validate-tree "${strict[@]}" "$root" >"$scratch/tree.log" 2>&1 ||
        fail "appstreamcli validate-tree: $(cat "$scratch/tree.log")"
    version=$(dpkg-deb -f "$deb" Version)
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "the metadata has no release entry for version $version"
fi

# The control fields, and the Qt libraries and libgit2 found by dpkg-shlibdeps.
for field in Package Version Architecture Maintainer Section Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for library in libqt6core6 libqt6gui6 libqt6widgets6 libc6 libstdc++6 libgit2-1.5; do
    grep -Fqx "$library" <<<"$depended" || fail "Depends does not name $library: $depends"
done

# Debian's own checks of a package: no error and no warning (information
# and pedantic notes are not asked for). Hardening, the copyright file, the
# changelog and every program's manual page are among them.
if lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1; then
    echo "lintian finds no error and no warning"
else
    fail "lintian: $(cat "$scratch/lintian.log")"
fi

if [ "$(id -u)" -eq 0 ]; then
    if apt-get -o DPkg::Lock::Timeout=120 install --simulate --no-install-recommends "$deb" \
            >"$scratch/apt.log" 2>&1 && grep -q '^Inst dovrani ' "$scratch/apt.log"; then
        echo "apt resolves the package's dependencies"
    else
        fail "apt-get install --simulate: $(cat "$scratch/apt.log")"
    fi
else
    echo "SKIP: apt-get install --simulate needs root"
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "The package holds what it should"
