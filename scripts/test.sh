#!/usr/bin/env bash
# Installs what is missing, builds, starts the test services, runs every test
# through CTest and stops the services again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

services="$root/build/test-services"
"$root/scripts/services.sh" stop "$services" >/dev/null 2>&1 || true
trap '"$root/scripts/services.sh" stop "$services"' EXIT
eval "$("$root/scripts/services.sh" start "$services")"

XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
cd "$root/build"
ctest --output-on-failure -j "$(nproc)" "$@"
