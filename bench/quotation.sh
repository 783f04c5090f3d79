#!/usr/bin/env bash
# "L/T ☞" benchmark.
#
# Builds (once; kept in bench/out/quotation/) the dictionary "Big" of a
# 1,000,000-line text made by repeating the test corpora, with line numbers,
# as bench/search.sh makes it. Then runs bench_gui_quotation, which lists the
# first 1,000 words of a prefix search in "Big" and times:
#   - the core's gathering of their quotation page (mSrcMod_GetText, then the
#     quotation entries), first with the "Qtx" file still to be read, then
#     cached;
#   - "L/T ☞" in the main window (area filled, page gathered and handed to
#     the quotation window) and the quotation window's loading of the page
#     (target: both together under 3 s);
#   - peak memory.
#
# Usage: bench/quotation.sh [BUILD_DIR] [-- BENCH OPTIONS]   (default: build)
# Runs under xvfb-run when no display is set.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$root/build"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build="$1"; shift; fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
case "$build" in /*) ;; *) build="$root/$build" ;; esac
harness="$build/bin/tarsivel-harness"
bench="$build/bin/bench_gui_quotation"
for exe in "$harness" "$bench"; do
    [ -x "$exe" ] || { echo "$exe not found (build tarsivel-harness and bench_gui_quotation)" >&2; exit 2; }
done
out="$here/out/quotation"
dics="$out/DictionaryFolder"
groups="$out/DictionaryGroupFolder"
mkdir -p "$out" "$groups"

if [ ! -f "$dics/Big/qtx" ]; then
    rm -rf "$dics"; mkdir -p "$dics"
    big="$out/corpus-1m.txt"
    "$here/corpus-1m.sh" "$big"
    echo "building Big from $(wc -l < "$big") lines ..."
    "$harness" make-dictionary --dictionary-folder "$dics" --name Big --line-numbers --replace yes "$big" \
        > /dev/null 2> "$out/build-big.log"
    rm -f "$big"
fi
echo "Big: $(wc -l < "$dics/Big/qtx") text lines"

run=("$bench" --dictionary-folder "$dics" --group-folder "$groups" --big Big "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    xvfb-run -a -s "-screen 0 1600x1200x24" "${run[@]}"
else
    "${run[@]}"
fi
