# Sets of private peers for the tests: each set is a RabbitMQ node and a cupsd of its own (see
# peer_rabbitmq.sh and peer_cups.sh), so that tests which stop the broker, add a print queue or count
# the jobs at the printer port run beside each other, each on a set that ctest lends it alone.
#
#   test_peers_start COUNT       starts sets 0..COUNT-1 side by side in the background, under
#                                $QUILLON_TEST_RUNDIR/peers-K; each writes its environment to
#                                $QUILLON_TEST_RUNDIR/peers-K.env once it is up
#   test_peers_ready COUNT FILE  waits for them, exports set 0's environment into this shell (a test
#                                run by hand meets set 0) and writes ctest's resource spec to FILE:
#                                COUNT "peers", one slot each
#   test_peers_stop COUNT        stops them
# tests/tools/on_peer_set.sh runs a test with the set ctest gave it.

_test_peers_each() {
    local dir="$1" action="$2" f
    for f in "$(dirname "${BASH_SOURCE[0]}")"/peer_*.sh; do
        source "$f"
        QUILLON_TEST_RUNDIR="$dir" "$(basename "$f" .sh)_$action" || true
    done
}

test_peers_start() {
    local count="$1" base="${QUILLON_TEST_RUNDIR:?QUILLON_TEST_RUNDIR must name the test run folder}" k
    for ((k = 0; k < count; k++)); do
        mkdir -p "$base/peers-$k"
        (
            # Sets start at once: each looks for its ports in a range of its own.
            export QUILLON_TEST_AMQP_FIRST_PORT=$((5682 + k * 100)) QUILLON_TEST_CUPS_FIRST_PORT=$((19100 + k * 100))
            _test_peers_each "$base/peers-$k" start
            export -p | grep -E '^declare -x (QUILLON_TEST_(AMQP|CUPS)_[A-Z_]*|CUPS_SERVER)=' |
                grep -v '_FIRST_PORT=' | sed 's/^declare -x /export /' >"$base/peers-$k.env"
        ) >"$base/peers-$k.log" 2>&1 &
    done
}

test_peers_ready() {
    local count="$1" spec="$2" base="${QUILLON_TEST_RUNDIR:?QUILLON_TEST_RUNDIR must name the test run folder}" k
    wait
    local ids=()
    for ((k = 0; k < count; k++)); do
        sed "s/^/peers $k: /" "$base/peers-$k.log"
        ids+=("{\"id\":\"$k\",\"slots\":1}")
    done
    # shellcheck source=/dev/null
    source "$base/peers-0.env"
    local IFS=,
    printf '{"version":{"major":1,"minor":0},"local":[{"peers":[%s]}]}\n' "${ids[*]}" >"$spec"
}

test_peers_stop() {
    local count="$1" base="${QUILLON_TEST_RUNDIR:-}" k
    [ -n "$base" ] || return 0
    for ((k = 0; k < count; k++)); do
        _test_peers_each "$base/peers-$k" stop >/dev/null 2>&1 &
    done
    wait
}
