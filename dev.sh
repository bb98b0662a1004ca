#!/usr/bin/env bash
# Installs what the build needs, builds, and then starts Dovrani or runs every test.
#
#   ./dev.sh start               start Dovrani in the current working directory
#   ./dev.sh start --simulator   start the device simulator and Dovrani pointed at it,
#                                in a scratch working and settings directory
#   ./dev.sh test                build and run every test: unit, window, sanitizers, fuzzers
set -euo pipefail

root=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev
    qt6-base-dev libgl-dev libboost-dev libssl-dev liburiparser-dev
    qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus
    zlib1g-dev libexpat1-dev libgit2-dev git
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool x11-utils imagemagick curl
    dpkg-dev file desktop-file-utils appstream lintian systemd
    lighttpd
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# configure DIR [cmake options...]
configure() {
    local dir=$1; shift
    cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
    cmake --build "$root/$dir" -j "$jobs"
}

build_main() {
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

run_fuzzers() {
    local cflags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
    configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVRANI_FUZZ=ON \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$cflags"
    local target work
    for target in fuzz_parse_page fuzz_load_from_file fuzz_decode_value fuzz_cookie_jar fuzz_device_answer fuzz_challenges fuzz_printable fuzz_read_profile \
        fuzz_adapter_list fuzz_scan_ranges fuzz_found_names fuzz_scan_answer fuzz_state_trailer; do
        work=$(mktemp -d)
        cp "$root/tests/fuzz/corpus/$target"/* "$work/"
        echo "Fuzzing $target for 30 s"
        (cd "$work" && "$root/build-fuzz/tests/fuzz/$target" -max_total_time=30 \
            -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "$work" 2>"$work.log") || {
            cat "$work.log"; rm -rf "$work" "$work.log"; echo "Fuzzer $target failed"; return 1; }
        tail -n 1 "$work.log"
        rm -rf "$work" "$work.log"
    done
}

run_tests() {
    build_main
    # The core and the device exchange again under AddressSanitizer and
    # UndefinedBehaviorSanitizer.
    local san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    configure build-asan -DCMAKE_BUILD_TYPE=Debug -DDOVRANI_CORE_ONLY=ON \
        -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$san"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0" \
        ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
    run_fuzzers
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$root/build" --output-on-failure -j "$jobs"
}

start() {
    build_main
    if [ "${1:-}" = "--simulator" ]; then
        exec "$root/tools/demo.sh" "$root/build"
    fi
    exec "$root/build/app/dovrani"
}

case "${1:-}" in
    start) install_missing; shift; start "$@" ;;
    test) install_missing; run_tests ;;
    *) echo "usage: $0 start [--simulator] | test" >&2; exit 2 ;;
esac
