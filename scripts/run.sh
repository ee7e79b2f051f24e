#!/usr/bin/env bash
# Installs what is missing, builds, stages the installation folder and starts the reader.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
stage="$root/build/newsvane"
echo "Installation folder: $stage"
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
for program in newsvane newsvanereader vanechan; do
    if [ -x "$stage/$program" ]; then
        exec "$stage/$program" "$@"
    fi
done
echo "No program is built yet; the staged folder holds: $(ls "$stage")"
