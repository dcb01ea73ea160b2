# Prints the first port from $1 upwards that nobody listens on (loopback).
free_port() {
    local port="${1:-20000}"
    while [ "$port" -lt 65000 ]; do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null &&
           ! ss -Htln "sport = :$port" 2>/dev/null | grep -q .; then
            echo "$port"
            return 0
        fi
        port=$((port + 1))
    done
    return 1
}
