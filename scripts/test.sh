#!/usr/bin/env bash
# Installs what is missing, builds, starts the test services and runs every
# test through CTest twice: in the normal build (build/) and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer made by clang (build-asan/),
# which also holds the fuzz targets and runs each of them briefly. Then it
# stops the services again. Both builds treat a warning in the project's code
# as an error. Extra arguments go to both ctest runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DNEWSVANE_WERROR=ON

asan="$root/build-asan"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DNEWSVANE_SANITIZE=ON -DNEWSVANE_FUZZ=ON -DNEWSVANE_WERROR=ON >/dev/null
cmake --build "$asan" -j "$(nproc)"

services="$root/build/test-services"
"$root/scripts/services.sh" stop "$services" >/dev/null 2>&1 || true
trap '"$root/scripts/services.sh" stop "$services"' EXIT
eval "$("$root/scripts/services.sh" start "$services")"

XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
status=0
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)" "$@") || status=1
echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz runs"
(cd "$asan" && ctest --output-on-failure -j "$(nproc)" "$@") || status=1
exit $status
