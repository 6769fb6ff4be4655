#!/usr/bin/env bash
# Boots Debian's own systemd in a throwaway container and runs one command inside it, as root, as a
# service of that systemd: what is installed, enabled, started, killed or removed there meets the real
# service manager, and nothing of it reaches this machine. The container is this machine's /usr (read
# only) on a fresh tmpfs for everything else (systemd-nspawn --volatile=yes); it powers off as soon as
# the command ends.
#
# usage: systemd-container.sh [--bind SRC:DST] [--bind-ro SRC:DST] [--tmpfs DIR] [--env NAME=VALUE]
#                             [--timeout SECONDS] -- COMMAND [ARG...]
#
#   --bind, --bind-ro  folders or files of this machine to show inside (repeatable); the folder holding
#                      COMMAND is always shown, read only, at its own path
#   --tmpfs DIR        an empty writable folder inside, where DIR exists on this machine (repeatable)
#   --overlay DIR      DIR of this machine made writable inside, the changes kept in memory: the way to
#                      install under the read-only /usr, e.g. /usr/local (repeatable)
#   --env NAME=VALUE   in COMMAND's environment (repeatable)
#   --timeout SECONDS  ends a container that has not powered off by then (a guard against a hang; 600)
#
# COMMAND's standard output and error come out on this script's standard output once the container is
# gone; the container's console goes to standard error only when it did not run the command.
# Exit status: COMMAND's; 77 (skipped) without root, without systemd-nspawn, or where no container boots;
# under CI (CI=true) those are failures (1) instead: CI runs every root case.
set -uo pipefail

skip() {
    if [ "${CI:-}" = "true" ]; then
        echo "FAILED: CI runs every root case, and this one could not run: $*" >&2
        exit 1
    fi
    echo "SKIPPED: $*" >&2
    exit 77
}
die() {
    echo "systemd-container: $*" >&2
    exit 1
}

binds=() envs=() timeout=600
while [ $# -gt 0 ]; do
    case "$1" in
    --bind) binds+=("--bind=$2"); shift 2 ;;
    --bind-ro) binds+=("--bind-ro=$2"); shift 2 ;;
    --tmpfs) binds+=("--tmpfs=$2"); shift 2 ;;
    --overlay) binds+=("--overlay=$2::$2"); shift 2 ;;
    --env) envs+=("$2"); shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --) shift; break ;;
    *) die "unknown option $1" ;;
    esac
done
[ $# -gt 0 ] || die "no command given"
command=$(realpath -e "$1" 2>/dev/null) || die "no such command: $1"
shift

[ "$(id -u)" = 0 ] || skip "booting a systemd container needs root"
command -v systemd-nspawn >/dev/null || skip "systemd-nspawn (package systemd-container) is not installed"

work=$(mktemp -d /tmp/norlo-container.XXXXXX) || die "cannot make a work folder"
trap 'rm -rf "$work"' EXIT
# Everything the container's own unit needs, shown inside at /norlo-container; the result comes back here.
box="$work/box"
mkdir "$box" && chmod 0755 "$work" "$box" || die "cannot make the container's folder"

: >"$box/environment"
# CI's rule (every root case runs) holds inside too.
[ -n "${CI:-}" ] && envs+=("CI=$CI")
for e in "${envs[@]}"; do
    printf '%s\n' "$e" >>"$box/environment"
done
# The command and its arguments, quoted for the unit's shell.
quoted=$(printf '%q ' "$command" "$@")
{
    echo '#!/bin/bash'
    echo "$quoted >>/norlo-container/out 2>&1"
    echo 'echo $? >/norlo-container/rc'
} >"$box/run.sh"
chmod 0755 "$box/run.sh"
cat >"$work/norlo-container-run.service" <<'UNIT'
[Unit]
Description=the command of systemd-container.sh
SuccessAction=poweroff-force
FailureAction=poweroff-force

[Service]
Type=oneshot
EnvironmentFile=/norlo-container/environment
ExecStart=/norlo-container/run.sh
UNIT

# A name of its own: two containers of one name would share nspawn's state folders.
machine="norlo-$$-$RANDOM"
timeout --kill-after=10 "$timeout" systemd-nspawn --quiet --register=no --keep-unit --directory=/ \
    --volatile=yes --machine="$machine" --bind="$box:/norlo-container" \
    --bind-ro="$work/norlo-container-run.service:/etc/systemd/system/norlo-container-run.service" \
    --bind-ro="$(dirname "$command")" "${binds[@]}" \
    -b systemd.firstboot=off systemd.unit=norlo-container-run.service </dev/null >"$work/console" 2>&1
booted=$?

[ -f "$box/out" ] && cat "$box/out"
if [ ! -f "$box/rc" ]; then
    sed 's/\x1b\[[0-9;]*m//g' "$work/console" | tail -40 >&2
    [ $booted = 124 ] && die "the container did not power off within $timeout s"
    skip "no systemd container boots here (systemd-nspawn exit $booted)"
fi
exit "$(cat "$box/rc")"
