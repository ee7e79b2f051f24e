#!/usr/bin/env bash
# run_fuzzer.sh FUZZER WORK SECONDS SEED_DIR...
# Runs one libFuzzer target for SECONDS over its seed corpora. New inputs go to
# WORK/corpus (kept between runs); a crash, leak or hang leaves its input in
# WORK and fails the test.
set -euo pipefail
fuzzer=$1 work=$2 seconds=$3
shift 3
mkdir -p "$work/corpus"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$@"
