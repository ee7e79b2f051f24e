#!/usr/bin/env bash
# Configures and builds Newsvane in build/; the runnable installation is staged in build/newsvane/.
# Extra arguments go to the CMake configuration (the test command adds -DNEWSVANE_WERROR=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$root/build" -j "$(nproc)"
