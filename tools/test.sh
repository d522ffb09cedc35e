#!/usr/bin/env bash
# Installs what is missing, builds with the address and undefined-behaviour sanitizers and runs
# every test, then builds the play configuration (Release, as tools/play.sh builds it) and runs
# every test there too: what players run is what passes. Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
jobs=$(nproc)
options=()  # given to every configure
if command -v ccache >/dev/null; then
    options=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# A fresh tree compiles everything: in batches of files, that takes well under half the time.
options+=(-DLUMO_UNITY_BUILD=ON)

# Each stage's seconds, the processes it waited for included: on few cores the run's time is
# about the CPU seconds over the cores.
TIMEFORMAT='test.sh: %R s wall, %U s user, %S s system'

# Each run has a temporary folder of its own whose name holds a '.', as mktemp's names do: paths
# through such a folder are tested. ctest starts every test in a home of its own inside it
# (own_home: HOME and the XDG folders), so the user's files are out of the tests' reach, and
# whatever a test leaves there, in its home or anywhere else in the folder, fails the run, named
# at any depth. The one thing that goes to /tmp whatever TMPDIR says is GoogleTest's captured
# output, left when a process is killed while capturing: such a file of the user's that no process
# holds open (one held open is a capture still going on, in whatever program) is found by its
# name. Other programs' files, in /tmp or the user's folders, are none of the run's business.
captures() {
    local file
    for file in /tmp/gtest_captured_stream.*; do
        if [ -O "$file" ] && [ -z "$(find /proc/[0-9]*/fd -lname "$file" -print -quit 2>/dev/null)" ]; then
            printf '%s\n' "$file"
        fi
    done | LC_ALL=C sort
}

run_tests() {
    local temp status=0 left before outside
    before=$(captures)
    temp=$(mktemp -d "${TMPDIR:-/tmp}/lumo-tests.XXXXXX")
    (cd "$1" && TMPDIR="$temp" ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?
    chmod -R u+rwX "$temp" 2>/dev/null || true  # what a test left unreadable is listed and removed too
    if ! left=$(find "$temp" -mindepth 1 2>&1); then
        printf 'test.sh: the temporary folder %s could not be listed whole:\n%s\n' "$temp" "$left" >&2
        status=1
    elif [ -n "$left" ]; then
        printf 'test.sh: the tests left these in their temporary folder:\n%s\n' "$left" >&2
        status=1
    fi
    if ! rm -rf "$temp"; then
        printf 'test.sh: the temporary folder %s could not be removed\n' "$temp" >&2
        status=1
    fi
    outside=$(LC_ALL=C comm -13 <(printf '%s\n' "$before") <(captures))
    if [ -n "$outside" ]; then
        printf 'test.sh: the tests left captured output in /tmp:\n%s\n' "$outside" >&2
        status=1
    fi
    return "$status"
}

# Sanitizers: every test; the benchmarks are built (and measured) in the play configuration.
sanitize="$root/build/sanitize"
cmake -S "$root" -B "$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_SANITIZE=ON -DLUMO_BENCHMARKS=OFF \
    "${options[@]}" >/dev/null
time cmake --build "$sanitize" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
time run_tests "$sanitize"

# The play configuration, with the benchmarks (built, not run).
release="$root/build/release"
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
time cmake --build "$release" -j "$jobs"

# Configuring and building again with nothing changed compiles, links and writes nothing: no
# rewritten header, no glob that sees the generated sample data, no new sample data.
sample_times() { find "$root/data" -type f -printf '%p %T@\n' | sort; }
before=$(sample_times)
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
again=$(cmake --build "$release" -j "$jobs" 2>&1) || { printf '%s\n' "$again" >&2; exit 1; }
if grep -E "Building |Linking |Re-running CMake|Writing the sample data" <<<"$again"; then
    echo "test.sh: a build with nothing changed did the work above" >&2
    exit 1
fi
if [ "$(sample_times)" != "$before" ]; then
    echo "test.sh: a build with nothing changed wrote the sample data again" >&2
    exit 1
fi

# ctest starts the longest tests first when it knows their times: the sanitized run just measured
# them, and a fresh release tree has none of its own.
costs=Testing/Temporary/CTestCostData.txt
if [ -f "$sanitize/$costs" ] && [ ! -f "$release/$costs" ]; then
    mkdir -p "$release/$(dirname "$costs")"
    cp "$sanitize/$costs" "$release/$costs"
fi
time run_tests "$release"
