# Private CUPS server with a raw label-printer queue whose port is a capturing listener.
#
# Sourced by scripts/test, which calls peer_cups_start before ctest and peer_cups_stop at exit.
# Everything lives under one folder: cupsd's configuration, spool, cache, state and logs, its
# own Unix socket, and the capture folder. The machine's own cupsd is neither needed nor touched:
# CUPS_SERVER points lpr, lpadmin, lpstat and Qt's printer list at the private server.
#
# Reusable pieces (scripts/demo):
#   cups_peer_up DIR PORT    start cupsd under DIR and a capturing listener on 127.0.0.1:PORT
#   cups_peer_down DIR       stop both
#   free_port FIRST     first free loopback port from FIRST upwards
# After cups_peer_up these are exported:
#   CUPS_SERVER                             the private server's socket
#   QUILLON_TEST_CUPS_QUEUE                 "Zebra1": raw queue socket://127.0.0.1:PORT, the default
#   QUILLON_TEST_CUPS_REJECTING_QUEUE       a queue that refuses every job
#   QUILLON_TEST_CUPS_CAPTURE_DIR           one file per connection to PORT: job-<nanoseconds>.bin,
#                                           written under a dot name and renamed once complete

source "$(dirname "${BASH_SOURCE[0]}")/ports.sh"

_cups_write_config() {
    local dir="$1"
    cat > "$dir/etc/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
MaxLogSize 0
WebInterface No
Browsing No
DefaultAuthType None
JobRetryLimit 0
ErrorPolicy abort-job
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat > "$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
User lp
Group lp
SystemGroup root
FileDevice No
CONF
}

cups_peer_up() {
    local dir="$1" port="$2"
    if [ -z "$dir" ] || [ -z "$port" ]; then
        echo "cups_peer_up: usage: cups_peer_up DIR PORT" >&2
        return 1
    fi
    local tool
    for tool in cupsd lpadmin lpstat lpr socat; do
        command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || {
            echo "cups_peer_up: $tool not found (scripts/bootstrap installs cups, cups-client, cups-bsd and socat)" >&2
            return 1
        }
    done
    [ -f "$dir/cupsd.pid" ] && cups_peer_down "$dir"
    rm -rf "$dir"
    mkdir -p "$dir"/{etc/ppd,spool/tmp,cache,state,log,capture}
    # cupsd drops to user lp for the socket backend, which reads the spooled job itself: the
    # folders on the way down must be passable (not readable) for it.
    local up="$dir"
    while [ "$up" != "/" ] && [ -n "$up" ]; do
        chmod o+x "$up" 2>/dev/null || true
        up="$(dirname "$up")"
    done
    chown root:lp "$dir/spool" "$dir/spool/tmp" 2>/dev/null || true
    chmod 0710 "$dir/spool"
    chmod 1770 "$dir/spool/tmp"
    _cups_write_config "$dir"

    # The capturing listener: what a Zebra printer's raw port is. Each connection is one job file.
    local capture="$dir/capture"
    socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" \
        "SYSTEM:f=\$(date +%s%N); cat > '$capture'/.job-\$f.part && mv '$capture'/.job-\$f.part '$capture'/job-\$f.bin" \
        >"$dir/log/socat.log" 2>&1 &
    echo $! > "$dir/socat.pid"

    local cupsd_bin
    cupsd_bin="$(command -v cupsd || echo /usr/sbin/cupsd)"
    "$cupsd_bin" -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
    echo $! > "$dir/cupsd.pid"

    export CUPS_SERVER="$dir/cups.sock"
    local i
    for i in $(seq 1 100); do
        lpstat -r >/dev/null 2>&1 && break
        if ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
            echo "cups_peer_up: cupsd exited; see $dir/log" >&2
            cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null >&2 || true
            return 1
        fi
        sleep 0.1
    done
    lpstat -r >/dev/null 2>&1 || { echo "cups_peer_up: cupsd did not answer on $CUPS_SERVER" >&2; return 1; }
    for i in $(seq 1 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.1
    done
    kill -0 "$(cat "$dir/socat.pid")" 2>/dev/null || { echo "cups_peer_up: capture listener on port $port did not start" >&2; return 1; }
    # The probe connection above left an empty capture; start clean.
    sleep 0.2
    rm -f "$capture"/job-*.bin

    _cups_admin lpadmin -p Zebra1 -E -v "socket://127.0.0.1:$port" || return 1
    _cups_admin lpadmin -d Zebra1 || return 1
    # A queue that exists but refuses jobs: lpr fails at once on it.
    _cups_admin lpadmin -p Refusing1 -E -v "socket://127.0.0.1:$port" || return 1
    _cups_admin "$(command -v cupsreject || echo /usr/sbin/cupsreject)" Refusing1 || return 1

    export QUILLON_TEST_CUPS_QUEUE=Zebra1
    export QUILLON_TEST_CUPS_REJECTING_QUEUE=Refusing1
    export QUILLON_TEST_CUPS_CAPTURE_DIR="$capture"
    echo "cups: private cupsd at $CUPS_SERVER, queue Zebra1 -> 127.0.0.1:$port, captures in $capture"
}

# Runs a CUPS administration command, again after a moment when the scheduler was not taking
# connections yet (a fresh cupsd can answer `lpstat -r` and still refuse the next connection).
_cups_admin() {
    local attempt err
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        err="$("$@" 2>&1 >/dev/null)" && return 0
        case "$err" in
            *"Unable to connect to server"*) sleep 0.3 ;;
            *) break ;;
        esac
    done
    echo "$err" >&2
    return 1
}

cups_peer_down() {
    local dir="$1" f pid
    [ -n "$dir" ] || return 0
    for f in cupsd socat; do
        if [ -f "$dir/$f.pid" ]; then
            pid="$(cat "$dir/$f.pid")"
            kill "$pid" 2>/dev/null || true
            for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null || true
            rm -f "$dir/$f.pid"
        fi
    done
}

peer_cups_start() {
    local dir="${QUILLON_TEST_RUNDIR:?QUILLON_TEST_RUNDIR not set}/cups" port
    port="$(free_port "${QUILLON_TEST_CUPS_FIRST_PORT:-19100}")" || { echo "peer_cups_start: no free port" >&2; return 1; }
    cups_peer_up "$dir" "$port"
}

peer_cups_stop() {
    [ -n "${QUILLON_TEST_RUNDIR:-}" ] || return 0
    cups_peer_down "$QUILLON_TEST_RUNDIR/cups"
}
