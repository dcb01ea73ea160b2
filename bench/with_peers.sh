#!/usr/bin/env bash
# Runs one benchmark with the private peers the tests use (RabbitMQ node, cupsd; the benches start
# the site simulator themselves), stopping them afterwards.
# usage: bench/with_peers.sh build/bench/bench_ui_stalls [ARGS...]   (after scripts/test has built)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export QUILLON_TEST_RUNDIR="$(mktemp -d /tmp/quillon-bench.XXXXXX)"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export QUILLON_SIM="${QUILLON_SIM:-$ROOT/build/sim/quillon-site-sim}"
source "$ROOT/scripts/lib/test_peers.sh"
# One set of peers, as a test run by hand meets them.
trap 'test_peers_stop 1' EXIT
test_peers_start 1
test_peers_ready 1 "$QUILLON_TEST_RUNDIR/peers.json" >/dev/null
"$@"
