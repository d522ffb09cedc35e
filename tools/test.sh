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

# Outside their temporary folder the tests write nothing: after a run the user's cache, settings
# and data folders and /tmp (where some libraries write whatever TMPDIR says) hold nothing new. X
# servers' locks and their socket folder are left out: every X server on the machine makes them
# (the folder on a machine that never ran one), and ours remove their locks and sockets.
outside_listing() {
    local folder
    for folder in "${XDG_CACHE_HOME:-$HOME/.cache}" "${XDG_CONFIG_HOME:-$HOME/.config}" \
        "${XDG_DATA_HOME:-$HOME/.local/share}"; do
        find "$folder" -maxdepth 3 2>/dev/null || true
    done
    find /tmp -maxdepth 1 -user "$(id -u)" -not -name '.X*-lock' -not -name '.X11-unix' 2>/dev/null || true
}

# Each run has a temporary folder of its own whose name holds a '.', as mktemp's names do: paths
# through such a folder are tested, and whatever a test leaves there fails the run.
run_tests() {
    local temp status=0 left before outside
    before=$(outside_listing | LC_ALL=C sort)
    temp=$(mktemp -d "${TMPDIR:-/tmp}/lumo-tests.XXXXXX")
    (cd "$1" && TMPDIR="$temp" ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?
    left=$(find "$temp" -mindepth 1 -maxdepth 2)
    chmod -R u+rwX "$temp" 2>/dev/null || true  # a test's read-only folder goes too
    rm -rf "$temp"
    outside=$(LC_ALL=C comm -13 <(printf '%s\n' "$before") <(outside_listing | LC_ALL=C sort))
    if [ -n "$left" ]; then
        printf 'test.sh: the tests left these in their temporary folder:\n%s\n' "$left" >&2
        status=1
    fi
    if [ -n "$outside" ]; then
        printf 'test.sh: the tests wrote these outside their temporary folder:\n%s\n' "$outside" >&2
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
