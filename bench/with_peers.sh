#!/usr/bin/env bash
# Runs one benchmark with the private peers the tests use (RabbitMQ node, cupsd; the benches start
# the site simulator themselves), stopping them afterwards.
# usage: bench/with_peers.sh build/bench/bench_ui_stalls [ARGS...]   (after scripts/test has built)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export QUILLON_TEST_RUNDIR="$(mktemp -d /tmp/quillon-bench.XXXXXX)"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export QUILLON_SIM="${QUILLON_SIM:-$ROOT/build/sim/quillon-site-sim}"
stop_peers() {
  for f in "$ROOT"/scripts/lib/peer_*.sh; do
    source "$f"; "$(basename "$f" .sh)_stop" || true
  done
}
trap stop_peers EXIT
for f in "$ROOT"/scripts/lib/peer_*.sh; do
  source "$f"; "$(basename "$f" .sh)_start" >/dev/null
done
"$@"
