#!/usr/bin/env bash
# "L/T ☞" benchmark.
#
# Uses the dictionary "Big" of bench/search.sh (the 1,000,000-line text made
# by repeating the test corpora, with line numbers; built once and kept in
# bench/out/search/). Runs bench_gui_quotation, which lists 1,000 words of a
# prefix search in "Big" and times:
#   - the core's gathering of their quotation page (mSrcMod_GetText, then the
#     quotation entries), first with the "Qtx" file still to be read, then
#     cached;
#   - "L/T ☞" in the main window (area filled, page gathered and handed to
#     the quotation window) and the quotation window's loading of the page
#     (target: both together under 3 s);
#   - peak memory.
#
# Usage: bench/quotation.sh [BUILD_DIR] [-- OPTIONS]   (default: build)
# OPTIONS go to bench_gui_quotation: --prefix P (default "s"), --words N
# (1000), --context C (1), --fewest (the N words of the search with the
# fewest lines). Under Xvfb when xvfb-run exists, else offscreen.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$root/build"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build="$1"; shift; fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
case "$build" in /*) ;; *) build="$root/$build" ;; esac
bench="$build/bin/bench_gui_quotation"
[ -x "$bench" ] || { echo "$bench not found (build the target bench_gui_quotation)" >&2; exit 2; }

SEARCH_BUILD_ONLY=1 "$here/search.sh" "$build"
out="$here/out/search"

run=("$bench" --dictionary-folder "$out/DictionaryFolder" --group-folder "$out/DictionaryGroupFolder" --big Big "$@")
if command -v xvfb-run > /dev/null; then
    xvfb-run -a -s "-screen 0 1600x1200x24" "${run[@]}"
else
    QT_QPA_PLATFORM=offscreen "${run[@]}"
fi
