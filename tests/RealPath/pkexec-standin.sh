#!/usr/bin/env bash
# A stand-in for pkexec inside the real-path test namespace, where no polkit agent runs. It is started by
# the unprivileged application like pkexec and hands its command to the test's agent, which runs as root:
# the arguments go NUL-separated into <spool>/<pid>.request, and the agent answers with the command's exit
# status in <spool>/<pid>.status. The spool folder comes from NORLO_PKEXEC_SPOOL.
#
# Exit status: the command's; 127 (as pkexec when authorisation fails) when there is no agent or it does not
# answer within NORLO_PKEXEC_WAIT seconds (120 unless set).
set -uo pipefail

spool=${NORLO_PKEXEC_SPOOL:-}
if [ -z "$spool" ] || [ ! -d "$spool" ]; then
    echo "pkexec (stand-in): no agent spool folder (NORLO_PKEXEC_SPOOL)" >&2
    exit 127
fi
[ $# -gt 0 ] || { echo "pkexec (stand-in): no command" >&2; exit 127; }

id=$$
printf '%s\0' "$@" >"$spool/$id.partial" && mv -f "$spool/$id.partial" "$spool/$id.request" || exit 127

limit=$(( ${NORLO_PKEXEC_WAIT:-120} * 20 ))
for (( i = 0; i < limit; i++ )); do
    if [ -f "$spool/$id.status" ]; then
        status=$(cat "$spool/$id.status")
        case "$status" in '' | *[!0-9]*) exit 127 ;; esac
        exit "$status"
    fi
    sleep 0.05
done
echo "pkexec (stand-in): the agent did not answer" >&2
exit 127
