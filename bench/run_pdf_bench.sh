#!/usr/bin/env bash
# Times the station's tag-sheet PDF against ReportLab's on this machine, in one run, and prints the ratio.
# usage: bench/run_pdf_bench.sh [BUILD_DIR]   (default: build)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
out="$(QT_QPA_PLATFORM=offscreen "$BUILD/bench/bench_pdf" --benchmark_format=json)"
echo "$out" | grep -E '"name"|"real_time"|peak_rss|pdf_KiB' || true
station="$(echo "$out" | grep -A8 '"name": "BM_StationTagSheets' | grep '"real_time"' | head -1 | tr -dc '0-9.')"
reportlab="$(echo "$out" | grep -A8 '"name": "BM_ReportLabTagSheets' | grep '"real_time"' | head -1 | tr -dc '0-9.')"
echo "station: ${station} ms, reportlab: ${reportlab} ms, ratio: $(awk -v a="$reportlab" -v b="$station" 'BEGIN { printf "%.1fx", a / b }')"
