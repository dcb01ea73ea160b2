# Private RabbitMQ node for the tests (and the demo).
#
# Sourced by scripts/test, which calls peer_rabbitmq_start before ctest and
# peer_rabbitmq_stop at exit. The node lives entirely under a run folder: its own
# HOME (Erlang cookie), node name, ports, epmd, database, logs and config, so it
# never touches a system broker, another helper's node, or a previous run.
#
# Reusable pieces (scripts/demo):
#   rabbitmq_node_start DIR [PORT]   start a node under DIR (PORT: first port to try)
#   rabbitmq_node_stop DIR           stop the node started under DIR
# After a start these are exported:
#   QUILLON_TEST_AMQP_HOST/PORT/USER/PASSWORD/VHOST  where and how to connect
#   QUILLON_TEST_AMQP_NODE                           the Erlang node name
#   QUILLON_TEST_AMQP_CTL                            a rabbitmqctl wrapper bound to the node
#                                                    (e.g. "$QUILLON_TEST_AMQP_CTL stop_app")

RABBITMQ_LIB_BIN="${RABBITMQ_LIB_BIN:-/usr/lib/rabbitmq/bin}"

source "$(dirname "${BASH_SOURCE[0]}")/ports.sh"

# Runs rabbitmqctl against the node whose files are under $1.
_rabbitmq_ctl() {
    local dir="$1"; shift
    "$dir/ctl" "$@"
}

rabbitmq_node_start() {
    local dir="$1" first_port="${2:-5682}"
    if [ -z "$dir" ]; then
        echo "rabbitmq_node_start: no run folder given" >&2
        return 1
    fi
    if [ ! -x "$RABBITMQ_LIB_BIN/rabbitmq-server" ]; then
        echo "rabbitmq_node_start: $RABBITMQ_LIB_BIN/rabbitmq-server not found (install rabbitmq-server)" >&2
        return 1
    fi
    # A second start under the same folder replaces the first node.
    if [ -f "$dir/node.env" ]; then
        rabbitmq_node_stop "$dir" || true
    fi
    rm -rf "$dir/home" "$dir/mnesia" "$dir/log"
    mkdir -p "$dir/home" "$dir/mnesia" "$dir/log"
    chmod 700 "$dir" "$dir/home"

    local port dist_port epmd_port node user password vhost
    port="$(free_port "$first_port")" || { echo "rabbitmq_node_start: no free port" >&2; return 1; }
    dist_port="$(free_port $((port + 20000)))" || return 1
    epmd_port="$(free_port $((port + 30000)))" || return 1
    # Unique per run: a node left over from a killed run cannot block this one.
    node="quillon-test-$port-$$@localhost"
    user="quillon-test"
    password="$(od -An -tx1 -N8 /dev/urandom | tr -d ' \n')"
    vhost="quillon-test"

    # Private cookie, readable only by us (Erlang refuses a world-readable one).
    od -An -tx1 -N12 /dev/urandom | tr -d ' \n' | tr 'a-f' 'A-F' >"$dir/home/.erlang.cookie"
    chmod 400 "$dir/home/.erlang.cookie"

    cat >"$dir/rabbitmq.conf" <<EOF
listeners.tcp.1 = 127.0.0.1:$port
loopback_users = none
disk_free_limit.absolute = 10MB
vm_memory_high_watermark.relative = 0.8
log.console = false
log.file.level = info
EOF
    echo '[].' >"$dir/enabled_plugins"
    : >"$dir/rabbitmq-env.conf"

    cat >"$dir/node.env" <<EOF
export HOME='$dir/home'
export ERL_EPMD_PORT='$epmd_port'
export RABBITMQ_NODENAME='$node'
export RABBITMQ_NODE_IP_ADDRESS='127.0.0.1'
export RABBITMQ_NODE_PORT='$port'
export RABBITMQ_DIST_PORT='$dist_port'
export RABBITMQ_MNESIA_BASE='$dir/mnesia'
export RABBITMQ_LOG_BASE='$dir/log'
export RABBITMQ_CONFIG_FILE='$dir/rabbitmq.conf'
export RABBITMQ_CONF_ENV_FILE='$dir/rabbitmq-env.conf'
export RABBITMQ_ENABLED_PLUGINS_FILE='$dir/enabled_plugins'
export RABBITMQ_PID_FILE='$dir/rabbitmq.pid'
EOF
    cat >"$dir/ctl" <<EOF
#!/usr/bin/env bash
# rabbitmqctl bound to the private node under $dir
. '$dir/node.env'
exec '$RABBITMQ_LIB_BIN/rabbitmqctl' -q -n '$node' "\$@"
EOF
    chmod 700 "$dir/ctl"

    echo "rabbitmq: starting private node $node on 127.0.0.1:$port (folder $dir)"
    if ! ( . "$dir/node.env"; "$RABBITMQ_LIB_BIN/rabbitmq-server" -detached </dev/null >"$dir/log/start.out" 2>&1 ); then
        echo "rabbitmq_node_start: rabbitmq-server failed:" >&2
        cat "$dir/log/start.out" >&2
        return 1
    fi
    if ! _rabbitmq_ctl "$dir" wait --timeout 60 "$dir/rabbitmq.pid" </dev/null >"$dir/log/wait.out" 2>&1; then
        echo "rabbitmq_node_start: node did not come up within 60 s:" >&2
        cat "$dir/log/wait.out" >&2
        tail -n 30 "$dir/log/"*.log >&2 2>/dev/null || true
        rabbitmq_node_stop "$dir" || true
        return 1
    fi
    # The password goes to the broker on stdin, never on a command line.
    if ! { _rabbitmq_ctl "$dir" add_vhost "$vhost" </dev/null &&
           printf '%s\n' "$password" | _rabbitmq_ctl "$dir" add_user "$user" &&
           _rabbitmq_ctl "$dir" set_permissions -p "$vhost" "$user" '.*' '.*' '.*' </dev/null &&
           # The station signs in on the default virtual host "/"; the demo and end-to-end runs use it.
           _rabbitmq_ctl "$dir" set_permissions -p / "$user" '.*' '.*' '.*' </dev/null; } \
         >"$dir/log/setup.out" 2>&1; then
        echo "rabbitmq_node_start: could not set up vhost/user:" >&2
        cat "$dir/log/setup.out" >&2
        rabbitmq_node_stop "$dir" || true
        return 1
    fi

    printf '%s\n' "$port" >"$dir/port"
    export QUILLON_TEST_AMQP_HOST=127.0.0.1
    export QUILLON_TEST_AMQP_PORT="$port"
    export QUILLON_TEST_AMQP_USER="$user"
    export QUILLON_TEST_AMQP_PASSWORD="$password"
    export QUILLON_TEST_AMQP_VHOST="$vhost"
    export QUILLON_TEST_AMQP_NODE="$node"
    export QUILLON_TEST_AMQP_CTL="$dir/ctl"
    echo "rabbitmq: node $node ready on 127.0.0.1:$port (vhost $vhost, user $user)"
}

rabbitmq_node_stop() {
    local dir="$1"
    [ -n "$dir" ] && [ -f "$dir/node.env" ] || return 0
    local pid="" epmd_port
    [ -f "$dir/rabbitmq.pid" ] && pid="$(cat "$dir/rabbitmq.pid" 2>/dev/null)"
    _rabbitmq_ctl "$dir" stop </dev/null >/dev/null 2>&1 || true
    # Give the VM a moment to exit on its own, then make sure.
    if [ -n "$pid" ]; then
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        kill -9 "$pid" 2>/dev/null || true
    fi
    # Only the epmd that listens on this node's private port is ours.
    epmd_port="$( . "$dir/node.env"; echo "$ERL_EPMD_PORT")"
    if [ -n "$epmd_port" ]; then
        ( . "$dir/node.env"; epmd -port "$epmd_port" -kill >/dev/null 2>&1 ) || true
    fi
    rm -f "$dir/node.env"
    echo "rabbitmq: node under $dir stopped"
}

peer_rabbitmq_start() {
    local rundir="${QUILLON_TEST_RUNDIR:?QUILLON_TEST_RUNDIR must name the test run folder}"
    # A node that cannot start must not stop the other suites: the message-bus tests then fail
    # on their own, naming the missing broker.
    # Two runs starting at once (tests beside a benchmark) can both find the same port free: the
    # node that loses it stops, and the next try looks further up.
    local first="${QUILLON_TEST_AMQP_FIRST_PORT:-5682}" try started=0
    for try in 1 2 3; do
        if rabbitmq_node_start "$rundir/rabbitmq" "$((try == 1 ? first : first + try * 37 + RANDOM % 17))"; then
            started=1
            break
        fi
    done
    if ((!started)); then
        echo "rabbitmq: test broker NOT started; the message-bus tests will fail" >&2
        unset QUILLON_TEST_AMQP_HOST QUILLON_TEST_AMQP_PORT QUILLON_TEST_AMQP_USER QUILLON_TEST_AMQP_PASSWORD \
              QUILLON_TEST_AMQP_VHOST QUILLON_TEST_AMQP_NODE QUILLON_TEST_AMQP_CTL
    fi
    return 0
}

peer_rabbitmq_stop() {
    [ -n "${QUILLON_TEST_RUNDIR:-}" ] || return 0
    rabbitmq_node_stop "$QUILLON_TEST_RUNDIR/rabbitmq"
}
