#!/bin/sh
# own_display.sh PROGRAM [ARGS...]: runs a test program on an X server of its own, stopped by its
# pid afterwards. For the screen tests that activate their window and move the keyboard focus: on
# the run's shared display another test's window could take either, so they would have to run
# alone. Xvfb picks a free display number itself and writes it once it listens, so two of these
# side by side never share one.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/own-display.XXXXXX")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
stop() {
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -rf "$dir"
}
i=0
while [ ! -s "$dir/display" ] && [ "$i" -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
if [ ! -s "$dir/display" ]; then
    echo "own_display.sh: the X server did not start" >&2
    stop
    exit 1
fi
DISPLAY=":$(head -n1 "$dir/display")"
export DISPLAY
"$@"
status=$?
stop
exit "$status"
