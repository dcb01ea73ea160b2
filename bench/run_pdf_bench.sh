#!/usr/bin/env bash
# Times the station's tag-sheet PDF against ReportLab's on this machine, in one run, and prints the
# medians of three runs each, both documents' sizes and the ratios (time by wall and by CPU, size).
# usage: bench/run_pdf_bench.sh [BUILD_DIR]   (default: build)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
cmake --build "$BUILD" --target bench_pdf >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD/bench/bench_pdf" --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys

medians = {b["run_name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
           if b.get("aggregate_name") == "median"}
station, reportlab = medians["BM_StationTagSheets"], medians["BM_ReportLabTagSheets"]
for name, b in (("station", station), ("reportlab", reportlab)):
    print("%-10s %8.0f ms  (CPU %.2f s)  %6.0f KiB" % (name + ":", b["real_time"], b["cpu_s"], b["pdf_KiB"]))
print("ratio: %.1fx wall, %.1fx CPU; size %.0f%% of ReportLab's" % (
    reportlab["real_time"] / station["real_time"], reportlab["cpu_s"] / station["cpu_s"],
    100 * station["pdf_KiB"] / reportlab["pdf_KiB"]))
PY
