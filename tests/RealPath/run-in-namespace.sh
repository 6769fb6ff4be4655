#!/usr/bin/env bash
# Runs a command as root inside a private mount and process namespace that looks, to Norlo, like a machine
# of its own: the helper's folders (/usr/local/libexec/norlo, /etc/systemd/system), /run, /var/log and /tmp
# are empty private folders, a stand-in systemctl (systemctl-standin.sh) is bound over /usr/bin/systemctl
# and starts units from their ExecStart=, and norlo-smc-emu serves an emulated SMC on
# /run/norlo-smc-emu.sock. Nothing outside the namespace is changed, and every process started inside ends
# with it: the command runs under process 1 of a new process namespace, and when that ends the kernel kills
# whatever is left.
#
# usage: run-in-namespace.sh --norlo PATH --emu PATH [--profile NAME | --no-emu] [--user UID] -- COMMAND [ARG...]
#
# --no-emu starts no emulator: the command brings its own SMC (a fake sysfs tree under NORLO_SYSFS_ROOT).
#
# The command runs as root and finds in its environment:
#   NORLO_NS_SCRATCH  a private folder for its own files (tmpfs, gone afterwards)
#   NORLO_NS_NORLO    a copy of the norlo executable that the unprivileged user can run
#   NORLO_NS_EMU      the emulator executable (for its --set client mode)
#   NORLO_NS_EMU_PID  the running emulator's process id (unset with --no-emu)
#   NORLO_NS_USER     the unprivileged user's id (its group id is the same number; 65534, nobody, unless
#                     --user says otherwise)
#   NORLO_NS_HOME     a private home folder owned by that user, mode 0700
#   NORLO_NS_STANDIN  the stand-in's state folder (calls.log lists every systemctl call)
#   NORLO_SMC_SOCKET  the emulated SMC's socket (unset with --no-emu)
# Exit status: the command's; 77 (skipped) without root or where namespaces are not allowed, 1 instead
# under CI (CI=true); 1 when the namespace could not be set up or something outside it changed.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
script="$here/$(basename "${BASH_SOURCE[0]}")"

# CI runs the tests as root (CI=true): there a real-path test that cannot run fails instead of skipping.
skip() {
    if [ "${CI:-}" = "true" ]; then
        echo "FAILED: CI runs every root case, and this one could not run: $*" >&2
        exit 1
    fi
    echo "SKIPPED: $*" >&2
    exit 77
}
die() {
    echo "run-in-namespace: $*" >&2
    exit 1
}

# The places the namespace makes private; after the run, none of them may have changed on the machine.
watched=(/usr/local/libexec/norlo /etc/systemd/system/app.norlo.helper.service /run/norlo-smc-emu.sock
    /var/run/norlo-helper.sock /var/log/norlo-helper.log /tmp/norlo-ns)

fingerprint() {
    for p in "${watched[@]}"; do
        if [ -e "$p" ] || [ -L "$p" ]; then
            stat -c '%n %i %Y %s' "$p"
        else
            echo "$p absent"
        fi
    done
    stat -c '%n %i %Y' /usr/bin/systemctl 2>/dev/null || echo "/usr/bin/systemctl absent"
}

if [ -z "${NORLO_NS_INNER:-}" ]; then
    [ "$(id -u)" = 0 ] || skip "the real-path test needs root: it mounts a private namespace and installs the helper inside it"
    command -v unshare >/dev/null || skip "unshare (util-linux) is not installed"
    command -v setpriv >/dev/null || skip "setpriv (util-linux) is not installed"
    if ! why=$(unshare --mount --pid --fork --mount-proc --propagation private true 2>&1); then
        skip "this machine does not allow a private mount and process namespace: $why"
    fi
    before=$(fingerprint)
    NORLO_NS_INNER=1 unshare --mount --pid --fork --mount-proc --kill-child --propagation private \
        "$script" "$@" &
    inner=$!
    trap 'kill -KILL $inner 2>/dev/null' TERM INT HUP
    wait $inner
    rc=$?
    after=$(fingerprint)
    if [ "$before" != "$after" ]; then
        echo "run-in-namespace: the machine outside the namespace changed:" >&2
        diff <(echo "$before") <(echo "$after") >&2
        exit 1
    fi
    exit $rc
fi

# ---- inside: process 1 of the new process namespace, with a private copy of the mount table ----

norlo="" emu="" profile=laptop2 user=65534 start_emu=1
while [ $# -gt 0 ]; do
    case "$1" in
    --norlo) norlo=$2; shift 2 ;;
    --emu) emu=$2; shift 2 ;;
    --profile) profile=$2; shift 2 ;;
    --no-emu) start_emu=0; shift ;;
    --user) user=$2; shift 2 ;;
    --) shift; break ;;
    *) die "unknown option $1" ;;
    esac
done
[ $# -gt 0 ] || die "no command given"
[ -x "$norlo" ] || die "--norlo must name the norlo executable (got '$norlo')"
[ -x "$emu" ] || die "--emu must name norlo-smc-emu (got '$emu')"
case "$user" in '' | *[!0-9]* | 0) die "--user must be a user id other than 0" ;; esac

scratch=/tmp/norlo-ns

# A folder of the machine made private and writable: its top level is recreated on a tmpfs, with every
# entry bound back, so the folder can gain entries that exist only here.
shadow_dir() {
    local dir=$1 orig
    orig="$scratch/shadow$(echo "$dir" | tr / _)"
    mkdir -p "$orig"
    mount --rbind "$dir" "$orig" || return 1
    mount -t tmpfs -o "mode=$(stat -c %a "$dir")" norlo-shadow "$dir" || return 1
    local entry name
    for entry in "$orig"/* "$orig"/.[!.]*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        name=${entry##*/}
        if [ -L "$entry" ]; then
            cp -P "$entry" "$dir/$name"
        elif [ -d "$entry" ]; then
            mkdir "$dir/$name" && mount --rbind "$entry" "$dir/$name"
        else
            touch "$dir/$name" && mount --bind "$entry" "$dir/$name"
        fi || return 1
    done
}

# An empty private folder at path, creating it (privately) when the machine has none.
private_dir() {
    local path=$1 parent
    if [ ! -d "$path" ] || [ -L "$path" ]; then
        parent=$(dirname "$path")
        while [ ! -d "$parent" ]; do parent=$(dirname "$parent"); done
        [ "$parent" != / ] || return 1
        shadow_dir "$parent" && mkdir -p "$path" || return 1
    fi
    mount -t tmpfs -o mode=0755 norlo-private "$path"
}

# A private file at path that can be bound over.
private_file() {
    local path=$1
    [ -f "$path" ] && return 0
    shadow_dir "$(dirname "$path")" && touch "$path"
}

emu_pid=""
cleanup() {
    # The daemon first, so that it lets go of the fans, then the emulator, then anything still left.
    if [ -x /usr/bin/systemctl ] && [ -d /run/norlo-standin ]; then
        /usr/bin/systemctl stop --all-units >/dev/null 2>&1
    fi
    [ -n "$emu_pid" ] && kill -TERM "$emu_pid" 2>/dev/null
    kill -KILL -1 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

mount -t tmpfs -o mode=0755 norlo-run /run || die "cannot mount a private /run"
# The checkout and the build may live under the machine's /tmp (CI clones anywhere): keep the machine's
# /tmp reachable, and bind back into the private /tmp the top-level folders the test runs from.
mkdir /run/norlo-machine-tmp && mount --rbind /tmp /run/norlo-machine-tmp || die "cannot keep the machine's /tmp"
mount -t tmpfs -o mode=1777 norlo-tmp /tmp || die "cannot mount a private /tmp"
for needed in "$here" "$norlo" "$emu" "$1"; do
    case "$needed" in
    /tmp/?*)
        top=${needed#/tmp/}
        top=${top%%/*}
        if [ ! -e "/tmp/$top" ]; then
            mkdir "/tmp/$top" && mount --rbind "/run/norlo-machine-tmp/$top" "/tmp/$top" ||
                die "cannot reach /tmp/$top inside the namespace"
        fi
        ;;
    esac
done
# The folders bound back stay; the rest of the machine's /tmp goes out of sight again.
umount -l /run/norlo-machine-tmp && rmdir /run/norlo-machine-tmp || die "cannot hide the machine's /tmp"
mkdir -m 0755 "$scratch" || die "cannot make $scratch"
if [ -d /var/run ] && [ ! -L /var/run ]; then
    mount -t tmpfs -o mode=0755 norlo-var-run /var/run || die "cannot mount a private /var/run"
fi
private_dir /var/log || die "cannot make /var/log private"
private_dir /etc/systemd/system || die "cannot make /etc/systemd/system private"
private_dir /usr/local/libexec/norlo || die "cannot make /usr/local/libexec/norlo private"

install -m 0755 "$here/systemctl-standin.sh" "$scratch/systemctl" || die "cannot copy the stand-in systemctl"
private_file /usr/bin/systemctl && mount --bind "$scratch/systemctl" /usr/bin/systemctl ||
    die "cannot bind the stand-in over /usr/bin/systemctl"
mkdir -p /run/norlo-standin

home="$scratch/home"
mkdir -m 0700 "$home" && chown "$user:$user" "$home" || die "cannot make the user's home"
# norlo loads the application from the library beside it; both go where the user can run them.
mkdir -m 0755 "$scratch/bin" && install -m 0755 "$norlo" "$scratch/bin/norlo" &&
    install -m 0755 "$(dirname "$norlo")/libnorlo-app.so" "$scratch/bin/libnorlo-app.so" || die "cannot copy norlo"

if [ $start_emu = 1 ]; then
    export NORLO_SMC_SOCKET=/run/norlo-smc-emu.sock
    "$emu" --socket "$NORLO_SMC_SOCKET" --profile "$profile" </dev/null >/dev/null 2>>"$scratch/emu.log" &
    emu_pid=$!
    for _ in $(seq 1200); do # a minute at most: only a guard against a hang
        [ -S "$NORLO_SMC_SOCKET" ] && break
        kill -0 "$emu_pid" 2>/dev/null || break
        sleep 0.05
    done
    [ -S "$NORLO_SMC_SOCKET" ] || die "norlo-smc-emu did not start: $(cat "$scratch/emu.log")"
else
    unset NORLO_SMC_SOCKET
fi

[ -n "$emu_pid" ] && export NORLO_NS_EMU_PID="$emu_pid"
export NORLO_NS_SCRATCH="$scratch" NORLO_NS_NORLO="$scratch/bin/norlo" NORLO_NS_EMU="$emu"
export NORLO_NS_USER="$user" NORLO_NS_HOME="$home" NORLO_NS_STANDIN=/run/norlo-standin
"$@" &
wait $!
rc=$?
exit $rc
