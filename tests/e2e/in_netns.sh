#!/bin/sh
# Runs a command (by exec, so it keeps this process's id) inside the network
# namespace this is started in: `unshare -n in_netns.sh COMMAND...`. Only
# loopback is brought up, so Aravis's discovery broadcasts never leave the
# machine. With LUMICOR_FAKE_GV_PIDFILE set, Aravis's fake GigE camera is
# started first on 127.0.0.1 (extra options in LUMICOR_FAKE_GV_ARGS, its
# output to LUMICOR_FAKE_GV_LOG), its process id written to that file; it
# dies with the command.
set -eu
# The sanitizer runtime preloaded for the command is not for these tools.
env -u LD_PRELOAD ip link set lo up
if [ -n "${LUMICOR_FAKE_GV_PIDFILE:-}" ]; then
    # shellcheck disable=SC2086
    env -u LD_PRELOAD setpriv --pdeathsig KILL arv-fake-gv-camera-0.8 -i 127.0.0.1 ${LUMICOR_FAKE_GV_ARGS:-} \
        >"${LUMICOR_FAKE_GV_LOG:-/dev/null}" 2>&1 &
    echo $! >"$LUMICOR_FAKE_GV_PIDFILE"
    # GigE Vision control is UDP port 3956: wait until the camera listens.
    n=0
    until env -u LD_PRELOAD ss -Hlun 'sport = :3956' | grep -q .; do
        n=$((n + 1))
        if [ "$n" -gt 100 ]; then
            echo "in_netns.sh: the fake GigE camera did not start" >&2
            exit 1
        fi
        sleep 0.05
    done
fi
exec "$@"
