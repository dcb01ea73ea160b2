#!/usr/bin/env bash
# Runs a test with the set of private peers (broker, cupsd) that ctest lent it: CTEST_RESOURCE_GROUP_0_PEERS
# is "id:K,slots:1", and scripts/test wrote set K's environment to $QUILLON_TEST_RUNDIR/peers-K.env.
# Without a lent set (ctest run without the resource spec) the test meets the peers of its environment.
set -euo pipefail
if [ -n "${CTEST_RESOURCE_GROUP_0_PEERS:-}" ]; then
    id="${CTEST_RESOURCE_GROUP_0_PEERS#id:}"
    id="${id%%,*}"
    # shellcheck source=/dev/null
    source "${QUILLON_TEST_RUNDIR:?QUILLON_TEST_RUNDIR must name the test run folder}/peers-$id.env"
fi
exec "$@"
