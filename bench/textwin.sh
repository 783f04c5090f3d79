#!/usr/bin/env bash
# Text window benchmark.
#
# Builds (once; kept in bench/out/textwin/ while the inputs are unchanged) the
# dictionary "Text100k" of a 100,000-line text made by repeating the test
# corpora (old-french, greek and the UTF-8 japanese files), with line
# numbers. Then runs bench_textwin, which times in-process: loading the text
# (target < 100 ms), preparing the search lines with and without the
# "FindQtxS" cache (< 200 ms), three-term AND searches (< 50 ms) and pattern
# searches (< 100 ms), each with its page body, the whole-text page body, and
# the peak memory. The whole-text page in the viewer is timed by
# bench_gui_textwin (run under a display, e.g. xvfb-run -a).
#
# Usage: bench/textwin.sh [BUILD_DIR]   (default: build)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${1:-$root/build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
harness="$build/bin/tarsivel-harness"
bench="$build/bin/bench_textwin"
for exe in "$harness" "$bench"; do
    [ -x "$exe" ] || { echo "$exe not found (build the targets tarsivel-harness and bench_textwin)" >&2; exit 2; }
done
corpora="${TARSIVEL_CORPORA:-$root/../shared/corpora}"
out="$here/out/textwin"
dics="$out/DictionaryFolder"
mkdir -p "$out"

texts=$(ls "$corpora"/old-french/*.txt "$corpora"/greek/*.txt "$corpora"/japanese/*.txt | grep -v shift_jis)
stamp="$out/inputs.stamp"
fresh="$( (cat $texts | md5sum; md5sum "$harness") | md5sum | cut -d' ' -f1)"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$fresh" ] || [ ! -d "$dics/Text100k" ]; then
    rm -rf "$dics"; mkdir -p "$dics"
    one="$out/corpus-once.txt"
    cat $texts > "$one"
    cat "$one" "$one" "$one" > "$one.3"
    head -n 100000 "$one.3" > "$out/Text100k.txt"
    rm -f "$one" "$one.3"
    "$harness" make-dictionary --dictionary-folder "$dics" --line-numbers --replace yes "$out/Text100k.txt" \
        > /dev/null 2> "$out/build.log"
    echo "$fresh" > "$stamp"
fi
echo "Text100k: $(wc -l < "$dics/Text100k/qtx") lines, $(du -k "$dics/Text100k/qtx" | cut -f1) KiB"
"$bench" --dictionary-folder "$dics" Text100k
