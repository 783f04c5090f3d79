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

source "$(dirname "$0")/common.sh"
given=""
if [ $# -gt 0 ] && [ "$1" != "--" ]; then given="$1"; shift; fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
bench_init "$given"
bench="$build/bin/bench_gui_quotation"
need "$bench"

SEARCH_BUILD_ONLY=1 "$here/search.sh" "$build"
out="$here/out/search"

run=("$bench" --dictionary-folder "$out/DictionaryFolder" --group-folder "$out/DictionaryGroupFolder" --big Big "$@")
under_xvfb "${run[@]}"
