#!/bin/sh
# Run by ctest through own_home, given own_home's path: what a test writes into its home is named
# and fails it, at any depth, and the home is left to be seen; what it keeps in its cache and
# runtime folders goes with it, as does a process it leaves running. The home under test is made
# in this test's own runtime folder, which goes with this test.
if [ "${1-}" = --write ]; then
    mkdir -p "$HOME/.local/share/Company/Game" "$XDG_CACHE_HOME/fonts" "$XDG_RUNTIME_DIR/lock"
    : > "$HOME/.local/share/Company/Game/save.dat"
    : > "$HOME/top"
    : > "$XDG_CACHE_HOME/fonts/list"
    sleep 1000 >/dev/null 2>&1 &
    echo "left running: $!"
    exit 0
fi
fail() {
    printf 'StrayWrites: %s\n%s\n' "$1" "$output" >&2
    exit 1
}
output=$(TMPDIR=$XDG_RUNTIME_DIR "$1" /bin/sh "$0" --write 2>&1)
status=$?
home=$(printf '%s\n' "$output" | sed -n 's/^own_home: the test wrote into its home: \(.*\)\/top$/\1/p')
[ "$status" = 1 ] || fail "a test that passed but wrote into its home ended with $status, not 1"
[ -n "$home" ] && [ -f "$home/top" ] || fail "the file in the home itself is not named, or is gone"
printf '%s\n' "$output" | grep -qx "own_home: the test wrote into its home: $home/.local/share/Company/Game/save.dat" ||
    fail "the deep file is not named"
[ "$(printf '%s\n' "$output" | grep -c '^own_home: the test wrote')" = 2 ] || fail "more than the two files is named"
[ ! -e "$home/.cache" ] && [ ! -e "$home/.runtime" ] || fail "the cache or runtime folder stayed"
pid=$(printf '%s\n' "$output" | sed -n 's/^left running: //p')
[ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null || fail "the process the test left running still runs"
