#!/usr/bin/env bash
# Starts or stops the throwaway services the tests use, all on 127.0.0.1:
# a MariaDB server and two tinyproxy proxies (open, and with basic credentials).
#   services.sh start DIR   prints the environment the tests read (eval it)
#   services.sh stop DIR
set -euo pipefail
action=$1
dir=$2
mysql_port=${NEWSVANE_TEST_MYSQL_PORT:-33306}
proxy_port=${NEWSVANE_TEST_PROXY_PORT:-38888}
auth_proxy_port=${NEWSVANE_TEST_AUTH_PROXY_PORT:-38889}
mysql_password=nv-test-$$

wait_for_port() {
    for _ in $(seq 1 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.1
    done
    echo "service on port $1 did not come up" >&2
    return 1
}

start_mariadb() {
    local data="$dir/mariadb"
    rm -rf "$data"
    mkdir -p "$data"
    mariadb-install-db --no-defaults --user=root --datadir="$data" \
        --auth-root-authentication-method=normal --skip-test-db >"$dir/mariadb-install.log" 2>&1
    mariadbd --no-defaults --user=root --datadir="$data" --socket="$data/sock" \
        --port="$mysql_port" --bind-address=127.0.0.1 --pid-file="$data/pid" \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
        --log-error="$dir/mariadb.log" &
    wait_for_port "$mysql_port"
    mariadb --no-defaults --socket="$data/sock" -uroot <<SQL
CREATE USER 'newsvane'@'127.0.0.1' IDENTIFIED BY '$mysql_password';
GRANT ALL PRIVILEGES ON *.* TO 'newsvane'@'127.0.0.1' WITH GRANT OPTION;
CREATE DATABASE newsvane_test CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
SQL
}

start_proxy() {
    local name=$1 port=$2 extra=$3
    cat >"$dir/$name.conf" <<CONF
User root
Group root
Port $port
Listen 127.0.0.1
Timeout 30
Allow 127.0.0.1
MaxClients 50
LogLevel Error
PidFile "$dir/$name.pid"
DisableViaHeader Yes
$extra
CONF
    tinyproxy -d -c "$dir/$name.conf" >"$dir/$name.log" 2>&1 &
    echo $! >"$dir/$name.pid"
    wait_for_port "$port"
}

stop_pid_file() {
    [ -f "$1" ] || return 0
    local pid
    pid=$(cat "$1")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$1"
}

case "$action" in
start)
    mkdir -p "$dir"
    start_mariadb
    start_proxy proxy "$proxy_port" ""
    start_proxy auth-proxy "$auth_proxy_port" "BasicAuth proxyuser proxypass"
    cat <<ENV
export NEWSVANE_TEST_MYSQL_PORT=$mysql_port
export NEWSVANE_TEST_MYSQL_USER=newsvane
export NEWSVANE_TEST_MYSQL_PASSWORD=$mysql_password
export NEWSVANE_TEST_PROXY_PORT=$proxy_port
export NEWSVANE_TEST_AUTH_PROXY_PORT=$auth_proxy_port
ENV
    ;;
stop)
    stop_pid_file "$dir/mariadb/pid"
    stop_pid_file "$dir/proxy.pid"
    stop_pid_file "$dir/auth-proxy.pid"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
