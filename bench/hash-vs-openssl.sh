#!/usr/bin/env bash
# Content-hash throughput next to OpenSSL's own figure for SHA-256 on this machine (16 KiB blocks).
set -euo pipefail
cd "$(dirname "$0")/.."
ours=$(build/bin/varnok-bench-capture --benchmark_filter='BM_ContentHash/16384$' --benchmark_min_time=3 \
           --benchmark_format=json | python3 -c 'import json,sys; print(json.load(sys.stdin)["benchmarks"][0]["bytes_per_second"])')
# openssl prints "sha256 ... <16384-byte figure>k" in its last line, in 1000s of bytes per second.
theirs=$(openssl speed -evp sha256 -bytes 16384 -seconds 3 2>/dev/null | awk '/^sha256/ {v=$NF} END {sub(/k$/, "", v); print v * 1000}')
python3 - "$ours" "$theirs" <<'PY'
import sys
ours, theirs = float(sys.argv[1]), float(sys.argv[2])
print(f"varnok content hash: {ours / 1e6:8.1f} MB/s")
print(f"openssl speed:       {theirs / 1e6:8.1f} MB/s")
print(f"ratio:               {ours / theirs:8.2f}")
PY
