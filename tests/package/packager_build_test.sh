#!/usr/bin/env bash
# A packager's build, configured as Debian's tools configure one
# (-DBUILD_TESTING=OFF, CTest's convention) in a scratch folder: it makes the
# programs the package installs and their manual pages, compiles nothing of
# tests/ or bench/, registers no test, and is set up for cpack. Configures
# only: nothing is compiled. Leaves nothing behind.
#
#   packager_build_test.sh --source-dir DIR --program NAME... [--man-page NAME.1.gz...]
set -euo pipefail

source_dir= programs=() man_pages=()
while [ $# -gt 0 ]; do
    case $1 in
        --source-dir) source_dir=$2 ;;
        --program) programs+=("$2") ;;
        --man-page) man_pages+=("$2") ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift 2
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build

if ! cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
        >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log"
    echo "FAIL: cmake -DBUILD_TESTING=OFF"
    exit 1
fi

# What `all` makes: every target, and the source of every compile.
ninja -C "$build" -t targets all >"$scratch/targets.txt"
ninja -C "$build" -t commands all >"$scratch/commands.txt"
for program in "${programs[@]}"; do
    grep -q "^$program: phony" "$scratch/targets.txt" || fail "no target makes $program"
done
for page in "${man_pages[@]}"; do
    grep -q "/man/$page: " "$scratch/targets.txt" || fail "no target makes the manual page $page"
done
if grep -Eo -- " -c [^ ]*" "$scratch/commands.txt" | grep -E "/(tests|bench)/" >"$scratch/compiled.txt"; then
    fail "the build compiles tests or benchmarks: $(head -n 5 "$scratch/compiled.txt")"
fi
if grep -E "^[^:/]*(_tests|_bench|fuzz_[a-z_]+): phony" "$scratch/targets.txt" >"$scratch/extra.txt"; then
    fail "the build makes test or benchmark programs: $(head -n 5 "$scratch/extra.txt")"
fi
tests=$(ctest --test-dir "$build" -N | sed -n 's/^Total Tests: //p')
[ "$tests" = 0 ] || fail "the build registers $tests tests"
[ -f "$build/CPackConfig.cmake" ] || fail "the build has no CPackConfig.cmake: cpack can't run in it"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "A build with -DBUILD_TESTING=OFF makes the programs only: ${programs[*]}"
