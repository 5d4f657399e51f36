#!/bin/sh
# Runs a command with an X display: the caller's when DISPLAY is set,
# otherwise a private Xvfb that is stopped again afterwards. -noreset keeps
# the server from resetting whenever its last client leaves, which would
# refuse the connections that come in meanwhile.
set -eu

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/fd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo_dir/fd" 2>"$fifo_dir/xvfb.log" &
xvfb=$!
read -r number <"$fifo_dir/fd" || true
if [ -z "${number:-}" ]; then
    echo "Xvfb did not start:" >&2
    cat "$fifo_dir/xvfb.log" >&2
    exit 1
fi
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$fifo_dir"' EXIT INT TERM
export DISPLAY=":$number"
"$@"
