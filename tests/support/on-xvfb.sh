#!/bin/bash
# Runs a command on an X server of its own: on-xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND...
# The server is offered the displays of NORLO_TEST_DISPLAYS in turn ("225 226 227"; else 400 to 463, clear
# of the low numbers people start servers on by hand) and takes the first one free. It says itself that it
# is ready, by writing its number to a pipe; a server that cannot take a display exits and closes the pipe.
# So the command starts on a server that is up, without guessing from lock files and without a sleep.
set -u
screen="$1"
shift
candidates="${NORLO_TEST_DISPLAYS:-$(seq 400 463)}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
for n in $candidates; do
    n="${n#:}"
    mkfifo "$dir/ready.$n"
    Xvfb ":$n" -screen 0 "$screen" -nolisten tcp -displayfd 3 3>"$dir/ready.$n" 2>"$dir/log.$n" &
    server=$!
    shown=""
    read -r shown <"$dir/ready.$n"
    if [ "$shown" = "$n" ]; then
        DISPLAY=":$n" "$@"
        status=$?
        kill "$server"
        wait "$server" 2>/dev/null
        exit "$status"
    fi
    wait "$server" 2>/dev/null
done
echo "on-xvfb: no display free among: $(echo $candidates)" >&2
cat "$dir"/log.* >&2
exit 1
