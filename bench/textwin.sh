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

source "$(dirname "$0")/common.sh"
bench_init "${1:-}"
harness="$build/bin/tarsivel-harness"
bench="$build/bin/bench_textwin"
need "$harness" "$bench"
out="$here/out/textwin"
dics="$out/DictionaryFolder"
mkdir -p "$out"

stamp="$out/inputs.stamp"
fresh="$(inputs_stamp "$harness")"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$fresh" ] || [ ! -d "$dics/Text100k" ]; then
    rm -rf "$dics"; mkdir -p "$dics"
    repeated_corpora 100000 "$out/Text100k.txt"
    "$harness" make-dictionary --dictionary-folder "$dics" --line-numbers --replace yes "$out/Text100k.txt" \
        > /dev/null 2> "$out/build.log"
    echo "$fresh" > "$stamp"
fi
echo "Text100k: $(wc -l < "$dics/Text100k/qtx") lines, $(du -k "$dics/Text100k/qtx" | cut -f1) KiB"
"$bench" --dictionary-folder "$dics" Text100k
