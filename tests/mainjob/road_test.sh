#!/usr/bin/env bash
# One road of a scan into the viewer with the real programs, on a private
# Xvfb display with a window manager, played by scripts/run --auto:
#   scan    paper -> prompt -> Scan -> scan dialog OK -> page in the viewer ->
#           saved; the file reads back with the page's size and resolution
#   email   the e-mail scan: the viewer in e-mail mode with its size estimate
#   cancel  Cancel in the scan dialog: no page file, no viewer, no dialog mark
#   sane    the scan road from SANE's "test" backend (prompt shown on demand)
#   feeder  three sheets scanned as a black-and-white document: a document of
#           three pages, saved as a three-page file
# Usage: road_test.sh ROAD SOURCE_DIR BIN_DIR
set -euo pipefail
road=$1 src=$2 bin=$3
for tool in Xvfb openbox xdotool import tiffinfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "road_test: $tool is not installed; skipped"
        exit 77
    fi
done

work=$(mktemp -d /tmp/pelx-road.XXXXXX)
trap 'rm -rf "$work"' EXIT
export PELX_ROOT=$work/root PELX_SESSION_DIR=$work/session HOME=$work/home
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$PELX_SESSION_DIR" "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$PELX_SESSION_DIR" "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
export PELX_PRESET=${PELX_PRESET:-default}
# The boxes are the real ones, answered on the screen; the transcript says
# which came up.
export PELX_MSGBOX_TRANSCRIPT=$work/boxes.txt

out=$work/out
args=(--auto --xvfb --no-build --out "$out")
case $road in
    email) args+=(--email) ;;
    cancel) args+=(--cancel) ;;
    sane) args+=(sane:test --sane-options "test-picture=Grid") ;;
    feeder) samples=$bin/samples
            args+=(--bw "$samples/letter.png" "$samples/form.png" "$samples/photo.png") ;;
esac
status=0
PELX_RUN_BIN=$bin "$src/scripts/run" "${args[@]}" >"$work/run.txt" 2>&1 || status=$?
cat "$work/run.txt"
fail() {
    echo "road_test: $*" >&2
    [[ -f $out/pelstr03.log ]] && sed 's/^/pelstr03: /' "$out/pelstr03.log" >&2
    [[ -f $work/boxes.txt ]] && sed 's/^/box: /' "$work/boxes.txt" >&2
    exit 1
}
[[ $status -eq 0 ]] || fail "scripts/run --auto ended with $status"

if [[ $road != cancel ]]; then
    grep -q "the shutdown request closed every program" "$work/run.txt" ||
        fail "the shutdown request did not close the suite"
fi
images=$("$bin/pelreg" get 'SOFTWARE\Marivane\Pellora Series 910\Env' ImageDir)
case $road in
    scan)
        grep -q "pages=1 width=1240 height=1754 bits=24 mode=0" "$out/scan-done.txt" ||
            fail "the viewer did not show the letter page: $(cat "$out/scan-done.txt")"
        info=$(tiffinfo "$out/scanned-page.tif" 2>&1) || fail "libtiff cannot read the document: $info"
        grep -q "Image Width: 1240 Image Length: 1754" <<<"$info" || fail "wrong size: $info"
        grep -q "Resolution: 150, 150 pixels/inch" <<<"$info" || fail "wrong resolution: $info"
        for shot in 1-prompt 2-dialog 3-half-scanned 4-page 5-saved; do
            [[ -s $out/$shot.png ]] || fail "no picture $shot"
        done
        ;;
    email)
        line=$(cat "$out/scan-done.txt")
        grep -q "pages=1 width=" <<<"$line" || fail "no page in the e-mail viewer: $line"
        grep -q "mode=5" <<<"$line" || fail "the viewer was not in e-mail mode: $line"
        grep -Eq "estimate=[1-9]" <<<"$line" || fail "the e-mail bar gives no size estimate: $line"
        ;;
    sane)
        grep -Eq "pages=1 width=[1-9][0-9]* height=[1-9]" "$out/scan-done.txt" ||
            fail "no page from the SANE scanner: $(cat "$out/scan-done.txt")"
        tiffinfo "$out/scanned-page.tif" >/dev/null 2>&1 || fail "libtiff cannot read the document"
        ;;
    feeder)
        grep -q "pages=3 width=" "$out/scan-done.txt" ||
            fail "not a three-page document: $(cat "$out/scan-done.txt")"
        info=$(tiffinfo "$out/scanned-page.tif" 2>&1) || fail "libtiff cannot read the document: $info"
        [[ $(grep -c "TIFF Directory" <<<"$info") -eq 3 ]] || fail "the file has not three pages: $info"
        ! grep -q "No picture was found" "$work/boxes.txt" 2>/dev/null ||
            fail "a feeder scan asked about an empty page"
        ;;
    cancel)
        [[ ! -e $out/scan-done.txt ]] || fail "a cancelled scan made a page"
        if compgen -G "$images/pelx*" >/dev/null; then
            fail "a page file was left behind: $(ls "$images")"
        fi
        # Only the prompt's own marks may stay: the dialog's bit went with it.
        active=$("$bin/pelobj" get ActiveUI 2>/dev/null || echo 0)
        (((active & ~0x8001) == 0)) || fail "ActiveUI still marks a dialog: $active"
        ;;
esac
echo "road_test: the $road road passed"
