# Functions to run server/deploy/nginx.conf on loopback before zavrek-server
# instances: for trying a configuration change by hand, and for the deployment
# test and the load benchmark. Source it, set `work` (an empty folder, removed by
# the caller) and `server_bin`, then call the functions.
#
#   start_instance NAME PLAYLIST [ARGS...]   -> prints the port; pid in $work/NAME.pid
#   render_front SOURCE_CONF FRONT_PORT DATA_DIR PORT...   -> $work/nginx.conf
#   start_front FRONT_PORT

loopback_pids=()

loopback_stop_all() {
    for p in "${loopback_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
}

loopback_fail() {
    echo "FAIL: $*"
    for f in "$work"/*.log; do
        [ -f "$f" ] || continue
        echo "--- $f"
        tail -n 20 "$f"
    done
    exit 1
}

free_port() {
    local p
    while :; do
        p=$((20000 + RANDOM % 30000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"
            return
        fi
    done
}

wait_for_port() {
    for _ in $(seq 1 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Runs in a command substitution, so the caller learns the pid from the file.
start_instance() {
    local name=$1 playlist=$2
    shift 2
    "$server_bin" --listen 127.0.0.1:0 --playlist "$playlist" "$@" >"$work/$name.log" 2>&1 &
    echo $! >"$work/$name.pid"
    local port=""
    for _ in $(seq 1 300); do
        port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\).*|\1|p' "$work/$name.log" | head -n 1)
        [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || loopback_fail "instance $name did not start"
    echo "$port"
}

# After start_instance in a command substitution: adopt its pid.
adopt_instance() {
    loopback_pids+=("$(cat "$work/$1.pid")")
}

# The shipped file with this run's ports and folders in place of its examples;
# more than two instance ports add upstream lines.
render_front() {
    local source_conf=$1 front_port=$2 data_dir=$3
    shift 3
    local first=$1 second=${2:-$1}
    local extra=""
    for p in "${@:3}"; do extra+="    server 127.0.0.1:$p max_fails=1 fail_timeout=5s;\n"; done
    mkdir -p "$work/cache" "$work/tmp"
    chmod 777 "$work/cache" "$work/tmp"
    sed -e "s|127.0.0.1:8081 \(.*\)|127.0.0.1:$first \1|" \
        -e "s|127.0.0.1:8082 \(.*\)|127.0.0.1:$second \1\n$extra|" \
        -e "s|listen 80;|listen 127.0.0.1:$front_port;|" \
        -e "s|server_name tv.example.org;|server_name 127.0.0.1;|" \
        -e "s|/srv/zavrek/data|$data_dir|" \
        -e "s|/var/cache/nginx/zavrek|$work/cache|" \
        "$source_conf" >"$work/zavrek.conf"
    local want
    for want in "127.0.0.1:$first" "127.0.0.1:$second" "listen 127.0.0.1:$front_port;" \
        "root $data_dir;" "proxy_cache_path $work/cache"; do
        grep -qF "$want" "$work/zavrek.conf" ||
            loopback_fail "the nginx configuration no longer has the example value for: $want"
    done
    local user_line=""
    # nginx's workers drop to an unprivileged user when started as root.
    [ "$(id -u)" -eq 0 ] && user_line="user nobody nogroup;"
    cat >"$work/nginx.conf" <<CONF
$user_line
worker_processes ${NGINX_WORKERS:-1};
pid $work/nginx.pid;
error_log $work/nginx-error.log warn;
events { worker_connections 4096; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log ${NGINX_ACCESS_LOG:-$work/nginx-access.log};
    client_body_temp_path $work/tmp/body;
    proxy_temp_path $work/tmp/proxy;
    fastcgi_temp_path $work/tmp/fastcgi;
    uwsgi_temp_path $work/tmp/uwsgi;
    scgi_temp_path $work/tmp/scgi;
    include $work/zavrek.conf;
}
CONF
}

start_front() {
    local nginx_bin
    nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
    [ -x "$nginx_bin" ] || loopback_fail "nginx is not installed (scripts/install-packages.sh test installs it)"
    "$nginx_bin" -t -p "$work" -c "$work/nginx.conf" >"$work/nginx-check.log" 2>&1 ||
        loopback_fail "nginx -t refused the configuration"
    "$nginx_bin" -p "$work" -c "$work/nginx.conf" -g 'daemon off;' >"$work/nginx-run.log" 2>&1 &
    loopback_pids+=($!)
    wait_for_port "$1" || loopback_fail "nginx did not start"
}
