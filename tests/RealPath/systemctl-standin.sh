#!/usr/bin/env bash
# A stand-in for systemctl inside the real-path test namespace, where systemd is not process 1. Units are
# the files in /etc/systemd/system. "start" runs the unit's ExecStart= as a background process under a
# small supervisor (a clean environment, standard input from /dev/null, standard error appended where
# StandardError=append: says) that, once the process has ended for any reason (stopped, crashed, killed),
# runs the unit's ExecStopPost= as systemd does and then records how it ended, so "show" can answer with
# the properties the helper diagnosis reads. Restart= is not emulated: a unit that ends stays ended.
#
# Understands: daemon-reload; enable [--now], disable [--now], start, stop, restart, is-active, is-enabled
# and show [--property=A,B | -p A] for named units; "stop --all-units" stops every unit it started.
# Every call is appended to $state/calls.log.
set -uo pipefail

state=${NORLO_STANDIN_STATE:-/run/norlo-standin}
units=${NORLO_STANDIN_UNITS:-/etc/systemd/system}
mkdir -p "$state"
echo "$*" >>"$state/calls.log"

now=0 all=0 properties=""
words=()
while [ $# -gt 0 ]; do
    case "$1" in
    --now) now=1 ;;
    --all-units) all=1 ;;
    --property=*) properties="$properties,${1#--property=}" ;;
    -p) properties="$properties,$2"; shift ;;
    --no-pager | --quiet | -q | --no-block) ;;
    -*) echo "systemctl (stand-in): unknown option $1" >&2; exit 1 ;;
    *) words+=("$1") ;;
    esac
    shift
done
[ ${#words[@]} -gt 0 ] || { echo "systemctl (stand-in): no command" >&2; exit 1; }
verb=${words[0]}
names=("${words[@]:1}")

unit_file() { echo "$units/$1"; }

main_pid() {
    local pid
    pid=$(cat "$state/$1.pid" 2>/dev/null) || return 1
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ ! -e "$state/$1.status" ] && echo "$pid"
}

# The last value of a unit file's key, from its [Service] lines.
unit_value() { sed -n "s/^$2=//p" "$(unit_file "$1")" | tail -1; }

start_unit() {
    local unit=$1 file exec_line post_line err_path
    file=$(unit_file "$unit")
    if [ ! -f "$file" ]; then
        echo "Failed to start $unit: Unit $unit not found." >&2
        return 5
    fi
    main_pid "$unit" >/dev/null && return 0
    exec_line=$(unit_value "$unit" ExecStart)
    [ -n "$exec_line" ] || { echo "$unit has no ExecStart=" >&2; return 1; }
    post_line=$(unit_value "$unit" ExecStopPost)
    err_path=$(unit_value "$unit" StandardError)
    case "$err_path" in
    append:*) err_path=${err_path#append:} ;;
    *) err_path=/dev/null ;;
    esac
    # A unit's words: plain, or double-quoted with backslash escapes; "%%" stands for "%".
    local -a argv
    eval "argv=(${exec_line//%%/%})" || return 1
    rm -f "$state/$unit.pid" "$state/$unit.status" "$state/$unit.stopping" "$state/$unit.post-status"
    # The supervisor keeps none of this shell's streams, so whoever ran systemctl sees it finish.
    setsid bash -c '
        state=$1 unit=$2 err=$3 post=$4; shift 4
        clean=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8
            ${NORLO_SMC_SOCKET:+NORLO_SMC_SOCKET="$NORLO_SMC_SOCKET"}
            ${NORLO_SYSFS_ROOT:+NORLO_SYSFS_ROOT="$NORLO_SYSFS_ROOT"})
        "${clean[@]}" "$@" </dev/null >/dev/null 2>>"$err" &
        child=$!
        echo $child >"$state/$unit.pid.new" && mv "$state/$unit.pid.new" "$state/$unit.pid"
        wait $child
        status=$?
        if [ -n "$post" ]; then
            eval "after=(${post//%%/%})" && "${clean[@]}" "${after[@]}" </dev/null >/dev/null 2>>"$err"
            echo "$?" >"$state/$unit.post-status"
        fi
        echo $status >"$state/$unit.status.new" && mv "$state/$unit.status.new" "$state/$unit.status"
    ' supervisor "$state" "$unit" "$err_path" "$post_line" "${argv[@]}" </dev/null >/dev/null 2>&1 &
    for _ in $(seq 6000); do # a minute at most: only a guard against a hang, even on a loaded machine
        [ -e "$state/$unit.pid" ] && return 0
        sleep 0.01
    done
    echo "systemctl (stand-in): $unit did not start" >&2
    return 1
}

stop_unit() {
    local unit=$1 pid
    pid=$(main_pid "$unit") || return 0
    touch "$state/$unit.stopping"
    kill -TERM "$pid" 2>/dev/null
    # As systemd: 90 s to stop (its default), then killed.
    for _ in $(seq 9000); do
        [ -e "$state/$unit.status" ] && return 0
        sleep 0.01
    done
    kill -KILL "$pid" 2>/dev/null
    for _ in $(seq 6000); do
        [ -e "$state/$unit.status" ] && return 0
        sleep 0.01
    done
    return 1
}

# ActiveState, SubState, Result, ExecMainCode and ExecMainStatus of a unit, as systemd would report them.
describe() {
    local unit=$1 status code=0 main=0 result=success active=inactive sub=dead pid=0
    if pid=$(main_pid "$unit"); then
        active=active sub=running
    else
        pid=0
        if status=$(cat "$state/$unit.status" 2>/dev/null); then
            if [ "$status" -ge 128 ]; then code=2 main=$((status - 128)); else code=1 main=$status; fi
            # A stop asked for ends in success, as the TERM it sends is expected.
            if [ ! -e "$state/$unit.stopping" ] && [ "$status" != 0 ]; then
                active=failed sub=failed
                if [ "$code" = 2 ]; then result=signal; else result=exit-code; fi
            fi
        fi
    fi
    local load=loaded
    [ -f "$(unit_file "$unit")" ] || load=not-found
    local enabled=disabled
    [ -e "$state/$unit.enabled" ] && enabled=enabled
    [ "$load" = not-found ] && enabled=""
    printf '%s\n' "Id=$unit" "LoadState=$load" "ActiveState=$active" "SubState=$sub" "Result=$result" \
        "MainPID=$pid" "ExecMainCode=$code" "ExecMainStatus=$main" "UnitFileState=$enabled"
}

show_unit() {
    local unit=$1 all
    all=$(describe "$unit")
    if [ -z "$properties" ]; then
        echo "$all"
        return
    fi
    local p
    IFS=, read -ra wanted <<<"${properties#,}"
    for p in "${wanted[@]}"; do
        [ -n "$p" ] || continue
        grep "^$p=" <<<"$all" || echo "$p="
    done
}

rc=0
case "$verb" in
daemon-reload)
    touch "$state/reloaded" ;;
enable)
    for u in "${names[@]}"; do
        if [ ! -f "$(unit_file "$u")" ]; then
            echo "Failed to enable unit: Unit file $u does not exist." >&2
            rc=1
            continue
        fi
        touch "$state/$u.enabled"
        [ $now = 1 ] && { start_unit "$u" || rc=$?; }
    done ;;
disable)
    for u in "${names[@]}"; do
        if [ ! -f "$(unit_file "$u")" ] && ! main_pid "$u" >/dev/null; then
            echo "Failed to disable unit: Unit file $u does not exist." >&2
            rc=1
            continue
        fi
        rm -f "$state/$u.enabled"
        [ $now = 1 ] && { stop_unit "$u" || rc=$?; }
    done ;;
start)
    for u in "${names[@]}"; do start_unit "$u" || rc=$?; done ;;
stop)
    if [ $all = 1 ]; then
        for f in "$state"/*.pid; do
            [ -e "$f" ] || continue
            u=${f##*/}
            names+=("${u%.pid}")
        done
    fi
    for u in "${names[@]}"; do stop_unit "$u" || rc=$?; done ;;
restart)
    for u in "${names[@]}"; do stop_unit "$u" && start_unit "$u" || rc=$?; done ;;
is-active)
    rc=3
    for u in "${names[@]}"; do
        if main_pid "$u" >/dev/null; then echo active; rc=0; else echo inactive; fi
    done ;;
is-enabled)
    rc=1
    for u in "${names[@]}"; do
        if [ -e "$state/$u.enabled" ]; then echo enabled; rc=0; else echo disabled; fi
    done ;;
show)
    for u in "${names[@]}"; do show_unit "$u"; done ;;
*)
    echo "systemctl (stand-in): unknown command $verb" >&2
    rc=1 ;;
esac
exit $rc
