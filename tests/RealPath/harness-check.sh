#!/usr/bin/env bash
# Checks the real-path namespace itself (run by run-in-namespace.sh): private empty folders, the stand-in
# systemctl starting, describing and stopping units, the emulated SMC answering, and the unprivileged user
# able to run norlo. A failure here means the end-to-end test would prove nothing.
set -uo pipefail

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}
empty_dir() { [ -d "$1" ] && [ -z "$(ls -A "$1")" ]; }
has_line() { grep -qx -- "$2" <<<"$1"; }
# Polls for up to a minute: only a guard against a hang, even on a loaded machine.
wait_for() {
    for _ in $(seq 3000); do
        "$@" && return 0
        sleep 0.02
    done
    return 1
}

check "the helper's folder is private and empty" empty_dir /usr/local/libexec/norlo
check "the unit folder is private and empty" empty_dir /etc/systemd/system
check "/var/log is private and empty" empty_dir /var/log
# (mount(8) keeps its own notes in /run/mount.)
run_entries=$(ls -A /run | grep -vx mount | tr '\n' ' ')
check "/run holds only the emulator and the stand-in (has: $run_entries)" \
    test "$run_entries" = "norlo-smc-emu.sock norlo-standin "
check "the stand-in is bound over systemctl" cmp -s /usr/bin/systemctl "$NORLO_NS_SCRATCH/systemctl"

unit=/etc/systemd/system/norlo-check.service
cat >"$unit" <<'EOF'
[Unit]
Description=norlo-check

[Service]
ExecStart=/bin/sh -c "echo started \"100%%\" >&2; exec sleep 300"
StandardError=append:/var/log/norlo-check.log
EOF
check "daemon-reload succeeds" systemctl daemon-reload
check "enable --now succeeds" systemctl enable --now norlo-check.service
shown=$(systemctl show norlo-check.service --property=LoadState,ActiveState,Result)
check "a started unit is loaded and active" \
    test "$shown" = $'LoadState=loaded\nActiveState=active\nResult=success'
check "standard error is appended to the unit's log" \
    wait_for grep -qx 'started 100%' /var/log/norlo-check.log
pid=$(systemctl show norlo-check.service -p MainPID)
pid=${pid#MainPID=}
check "the main process runs ExecStart" grep -q sleep "/proc/$pid/cmdline"
check "the main process has a clean environment" \
    bash -c "! tr '\0' '\n' <'/proc/$pid/environ' | grep -q '^NORLO_NS_'"
check "disable --now stops it" systemctl disable --now norlo-check.service
shown=$(systemctl show norlo-check.service)
check "a stopped unit is inactive and ended well" has_line "$shown" "ActiveState=inactive"
check "a unit stopped on request reports success" has_line "$shown" "Result=success"
check "its process is gone" test ! -e "/proc/$pid"

cat >"$unit" <<'EOF'
[Service]
ExecStart=/bin/sh -c "exit 3"
EOF
systemctl start norlo-check.service
check "a unit that exits with 3 is recorded" wait_for test -e "$NORLO_NS_STANDIN/norlo-check.service.status"
shown=$(systemctl show norlo-check.service --property=ActiveState,Result,ExecMainCode,ExecMainStatus)
check "and reported as failed with its status" \
    test "$shown" = $'ActiveState=failed\nResult=exit-code\nExecMainCode=1\nExecMainStatus=3'
# ExecStopPost= runs after the main process ends, however it ended, before the end is recorded.
cat >"$unit" <<'EOF'
[Service]
ExecStart=/bin/sh -c "exec sleep 300"
ExecStopPost=/bin/sh -c "echo \"after 100%%\" >>/var/log/norlo-check.post"
EOF
systemctl start norlo-check.service
check "a stop runs ExecStopPost" \
    bash -c 'systemctl stop norlo-check.service && grep -qx "after 100%" /var/log/norlo-check.post'
systemctl start norlo-check.service
pid=$(systemctl show norlo-check.service -p MainPID)
pid=${pid#MainPID=}
kill -KILL "$pid"
check "a kill runs ExecStopPost too" \
    wait_for bash -c 'test "$(grep -c "after 100%" /var/log/norlo-check.post)" = 2'
rm -f /var/log/norlo-check.post

check "an unknown unit is not found" \
    test "$(systemctl show app.norlo.helper.service -p LoadState)" = "LoadState=not-found"
check "enabling an unknown unit fails" bash -c '! systemctl enable --now nothing.service 2>/dev/null'
rm -f "$unit"

check "the emulator takes settings from root" "$NORLO_NS_EMU" --socket "$NORLO_SMC_SOCKET" --set-load 0.25
as_user() { setpriv --reuid "$NORLO_NS_USER" --regid "$NORLO_NS_USER" --clear-groups "$@"; }
check "the emulator refuses settings from the user" \
    bash -c "$(declare -f as_user); ! as_user '$NORLO_NS_EMU' --socket '$NORLO_SMC_SOCKET' --set-load 0.5 2>/dev/null"
check "the user can run norlo" as_user "$NORLO_NS_NORLO" --version
check "the user owns a private home" test "$(stat -c '%u %a' "$NORLO_NS_HOME")" = "$NORLO_NS_USER 700"

[ $failures = 0 ] || { echo "$failures harness checks failed" >&2; exit 1; }
