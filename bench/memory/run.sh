#!/usr/bin/env bash
# Memory at rest: the reader next to two other feed readers.
#
#   bench/memory/run.sh [BUILD_DIR]        (as root; BUILD_DIR defaults to build)
#
# Starts, on one Xvfb screen and inside one network namespace of its own
# (unshare -n: only loopback, so nothing leaves the machine), the reader from
# a fresh copy of the staged installation folder, RSS Guard and QuiteRSS (the
# Debian packages rssguard and quiterss, installed by hand for this benchmark
# only), each with a fresh HOME and XDG folders. After 40 s at rest it sums
# Pss from /proc/PID/smaps_rollup over each program's process tree (the
# program and all its descendants, web-engine helpers included) and prints
# the figures side by side with the process counts. Then the reader opens one
# page of a loopback HTTP server in its "Strona" tab (driven with xdotool),
# and its figure is taken again, the other two still running (they share
# libraries with it, which Pss splits among them). Not run by CTest; it takes
# about two minutes. NEWSVANE_BENCH_SHOT=FILE.png saves the screen at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
idle=${NEWSVANE_BENCH_IDLE:-40}

if [[ -z ${NEWSVANE_BENCH_INSIDE:-} ]]; then
    for tool in Xvfb xdotool unshare rssguard quiterss python3; do
        command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
    done
    [[ -x $build/newsvane/newsvane ]] || { echo "no staged reader in $build/newsvane" >&2; exit 2; }
    exec env NEWSVANE_BENCH_INSIDE=1 unshare -n "$0" "$build"
fi

ip link set lo up
work=$(mktemp -d /tmp/newsvane-memory.XXXXXX)
display=:77
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    sleep 1
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb $display -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X77 ]] && break; sleep 0.1; done

# The page the reader opens: one plain page on 127.0.0.1.
mkdir -p "$work/www"
cat >"$work/www/strona.html" <<'HTML'
<!DOCTYPE html><html lang="pl"><head><meta charset="utf-8"><title>Strona testowa</title></head>
<body><h1>Strona testowa</h1><p>Zażółć gęślą jaźń. Jedna strona z serwera na 127.0.0.1.</p></body></html>
HTML
python3 -m http.server 8377 --bind 127.0.0.1 --directory "$work/www" >"$work/http.log" 2>&1 &
pids+=($!)

# Starts a program with a fresh profile: fresh HOME and XDG folders.
start() {
    local name=$1
    shift
    local home=$work/home-$name
    mkdir -p "$home"/{config,data,cache,runtime}
    chmod 700 "$home/runtime"
    env -i PATH="$PATH" DISPLAY=$display HOME="$home" XDG_CONFIG_HOME="$home/config" \
        XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
        LANG=pl_PL.UTF-8 QTWEBENGINE_DISABLE_SANDBOX=1 "$@" >"$work/$name.log" 2>&1 &
    pids+=($!)
    echo $!
}

# The process and all its descendants.
tree() {
    local todo=("$1") all=()
    while ((${#todo[@]})); do
        local pid=${todo[0]}
        todo=("${todo[@]:1}")
        [[ -d /proc/$pid ]] || continue
        all+=("$pid")
        local children
        children=$(cat /proc/"$pid"/task/*/children 2>/dev/null || true)
        for child in $children; do todo+=("$child"); done
    done
    echo "${all[@]}"
}

# "<Pss in kB> <process count>" of a process tree.
pss() {
    local total=0 count=0
    for pid in $(tree "$1"); do
        local kb
        kb=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || echo 0)
        total=$((total + ${kb:-0}))
        count=$((count + 1))
    done
    echo "$total $count"
}

cp -a "$build/newsvane" "$work/install"
# NEWSVANE_BENCH_READER_FLAGS: Chromium flags for the reader alone, to try.
reader=$(start reader env ${NEWSVANE_BENCH_READER_FLAGS:+QTWEBENGINE_CHROMIUM_FLAGS="$NEWSVANE_BENCH_READER_FLAGS"} \
    "$work/install/newsvane")
rssguard=$(start rssguard rssguard)
quiterss=$(start quiterss quiterss)
echo "At rest for ${idle} s..."
sleep "$idle"
read -r reader_kb reader_n < <(pss "$reader")
read -r rssguard_kb rssguard_n < <(pss "$rssguard")
read -r quiterss_kb quiterss_n < <(pss "$quiterss")

# The reader opens one page in "Strona": the tab, the address box, Enter.
window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Newsvane$' | head -1)
opened=no
if [[ -n $window ]]; then
    DISPLAY=$display xdotool windowraise "$window" windowfocus "$window" 2>/dev/null || true
    # Places in the 1022x702 window: the "Strona" tab, then its address box.
    DISPLAY=$display xdotool mousemove --window "$window" 346 245 click 1
    sleep 2
    DISPLAY=$display xdotool mousemove --window "$window" 555 272 click 1
    DISPLAY=$display xdotool type --delay 5 "http://127.0.0.1:8377/strona.html"
    DISPLAY=$display xdotool key Return
    sleep 15
    grep -q "GET /strona.html" "$work/http.log" && opened=yes
fi
read -r page_kb page_n < <(pss "$reader")
for pid in $(tree "$reader"); do
    printf '  %-8s %-18s %8s kB\n' "$pid" "$(cat /proc/"$pid"/comm)" \
        "$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup)"
done
[[ -n ${NEWSVANE_BENCH_SHOT:-} ]] && DISPLAY=$display import -window root "$NEWSVANE_BENCH_SHOT"

mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo
printf '%-34s %12s %10s\n' "program (fresh profile, at rest)" "Pss MB" "processes"
printf '%-34s %12s %10s\n' "newsvane" "$(mb "$reader_kb")" "$reader_n"
printf '%-34s %12s %10s\n' "RSS Guard $(dpkg-query -W -f='${Version}' rssguard 2>/dev/null)" \
    "$(mb "$rssguard_kb")" "$rssguard_n"
printf '%-34s %12s %10s\n' "QuiteRSS $(dpkg-query -W -f='${Version}' quiterss 2>/dev/null)" \
    "$(mb "$quiterss_kb")" "$quiterss_n"
printf '%-34s %12s %10s\n' "newsvane after one page (${opened})" "$(mb "$page_kb")" "$page_n"
echo
echo "goal: newsvane at rest < QuiteRSS at rest: $(mb "$reader_kb") vs $(mb "$quiterss_kb") MB," \
    "ratio $(ratio "$reader_kb" "$quiterss_kb"):" \
    "$( ((reader_kb < quiterss_kb)) && echo met || echo missed)"
echo "goal: newsvane after one page < RSS Guard at rest: $(mb "$page_kb") vs $(mb "$rssguard_kb") MB," \
    "ratio $(ratio "$page_kb" "$rssguard_kb"):" \
    "$( ((page_kb < rssguard_kb)) && echo met || echo missed)"
echo "load: $(uptime)"
