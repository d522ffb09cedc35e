#!/usr/bin/env bash
# Installs what is missing, builds the game optimised and starts it on the bundled sample data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target vellashmund
# The program finds the tree's data/ itself (README, "Where things go").
exec "$build/vellashmund" "$@"
