#!/bin/sh
# Runs a command on a private X server (Xvfb) with a window manager
# (openbox): DISPLAY and QT_QPA_PLATFORM=xcb are set for it. Exits 77 (a
# skipped test) when Xvfb or openbox is not installed.
# Usage: withxserver.sh [-scale 2] command args...
scale=1
if [ "$1" = "-scale" ]; then scale=$2; shift 2; fi
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: these tests need a real X server with a window manager" >&2
        exit 77
    fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/pelx-x.XXXXXX") || exit 1
size=1280x800x24
[ "$scale" = 2 ] && size=2560x1600x24
Xvfb -displayfd 3 -screen 0 $size -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
i=0
while [ ! -s "$work/display" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2
    kill $xvfb 2>/dev/null; rm -rf "$work"; exit 1
fi
export DISPLAY=":$(cat "$work/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
[ "$scale" = 2 ] && export QT_SCALE_FACTOR=2
HOME="$work" openbox --sm-disable >"$work/wm.log" 2>&1 &
wm=$!
i=0
while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && [ $i -lt 200 ]; do
    sleep 0.05; i=$((i + 1))
done
"$@"
rc=$?
kill $wm $xvfb 2>/dev/null
wait $wm $xvfb 2>/dev/null
rm -rf "$work"
exit $rc
